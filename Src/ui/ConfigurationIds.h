// The configuration dialog's fixed control identifiers. Tests and the system
// tests find controls by them (wxWindow::FindWindowById), so a number, once
// given, keeps its meaning. Rows of like controls take consecutive numbers:
// the first id plus the motor, pin, mode or index.
#pragma once

enum ConfigurationId {
    ID_CONFIGURATION = 10000,

    // The pages, in the order they are built.
    ID_PAGE_DEVICE_INFO = 10001,
    ID_PAGE_MOTOR = 10002,
    ID_PAGE_FEATURE = 10003,
    ID_PAGE_CLONING = 10004,
    ID_PAGE_ENCODER = 10005,
    ID_PAGE_SPINDLE = 10006,
    ID_PAGE_PERFORMANCE = 10007,
    ID_PAGE_DEBUG = 10008,

    // Device Info: seven values (host build ... firmware version).
    ID_INFO_VALUE = 10010, // .. 10016
    ID_UPDATE_FIRMWARE = 10017,
    ID_SHOW_STATUS = 10018,
    ID_DISABLED_WARNING = 10019, // panel

    // Motor Config; per motor 0..3.
    ID_MOTOR_WARNING = 10020, // panel
    ID_PIN_OUT = 10021,
    ID_STEP_DIR_COMMON = 10022,
    ID_MOTOR_LABEL = 10030,      // .. 10033
    ID_PULSE_5US = 10034,        // .. 10037
    ID_PULSE_10US = 10038,       // .. 10041
    ID_PULSE_20US = 10042,       // .. 10045
    ID_STEP_ACTIVE_HIGH = 10046, // .. 10049
    ID_STEP_ACTIVE_LOW = 10050,  // .. 10053
    ID_DIR_NORMAL = 10054,       // .. 10057
    ID_DIR_REVERSE = 10058,      // .. 10061

    // Feature Config (first page).
    ID_EXPANDED_INPUTS = 10070,
    ID_EXPANDED_INPUTS_NOTE = 10071, // "See notes to the right"
    ID_CP_OUTPUT_WARNING = 10072,
    ID_ZODUDERIR = 10073,
    ID_ZODUDERIR_NOTE = 10074,
    ID_CP_FREQ_CAPTION = 10075,
    ID_CP_FREQ = 10076,
    ID_CP_FREQ_RANGE = 10077,
    ID_CP_DEFAULT = 10078,
    ID_CP_ON_ENABLED = 10079,
    ID_CP_ON_ALWAYS = 10080,
    ID_CP_PIN_WARNING = 10081,

    // Feature Config (second page, motor cloning).
    ID_CLONING = 10090,

    // Encoder Config; modes by their value 0..6.
    ID_ENCODER_BOX = 10100,
    ID_ENCODER_MODE = 10101, // .. 10107
    ID_ENCODER_COUNTS_CAPTION = 10108,
    ID_ENCODER_LINES = 10109,
    ID_ENCODER_RANGE = 10110,
    ID_ENCODER_REVERSED = 10111,
    ID_ENCODER_POLARITY = 10112,
    ID_ENCODER_UNSUPPORTED = 10113,
    ID_HELP_ENCODER = 10114,
    ID_HELP_THREADING_ENCODER = 10115,

    // Spindle Config; modes 0..2, pins 0..5, RPM modes 0..4.
    ID_SPINDLE_BOX = 10120,
    ID_SPINDLE_MODE = 10121, // .. 10123
    ID_SPINDLE_PIN = 10124,  // .. 10129
    ID_PIN_WARNING = 10130,
    ID_PWM_FREQ_CAPTION = 10131,
    ID_PWM_FREQ = 10132,
    ID_PWM_FREQ_RANGE = 10133,
    ID_DUTY_CAPTION = 10134,
    ID_DUTY = 10135,
    ID_DUTY_RANGE = 10136,
    ID_PULSE_FREQ_CAPTION = 10137,
    ID_MAX_PULSE_FREQ = 10138,
    ID_PULSE_FREQ_RANGE = 10139,
    ID_PWM_ACTIVE_HIGH = 10140,
    ID_PWM_ACTIVE_LOW = 10141,
    ID_RPM_MODE = 10142,           // .. 10146
    ID_RPM_SPINDLE_REASON = 10147, // "<- \"Spindle Speed Control\" is disabled."
    ID_RPM_ENCODER_REASON = 10148,
    ID_DRIVE_SPINDLE_STATUS = 10149,
    ID_DRIVE_SPINDLE_WARNING = 10150,
    ID_HELP_RPM = 10151,
    ID_HELP_THREADING_SPINDLE = 10152,

    // Performance Settings.
    ID_JOG_SLIDER = 10160,
    ID_JOG_DEFAULT = 10161,
    ID_GCODE_SLIDER = 10162,
    ID_GCODE_DEFAULT = 10163,
    ID_STARTUP_SLIDER = 10164,
    ID_STARTUP_DEFAULT = 10165,

    // Debug.
    ID_DEBUG_MODE = 10170,
    ID_DEBUG_DEVICE = 10171,
    ID_MOTION_LOG = 10172,
    ID_POSITION_LOG = 10173,
    ID_IO_LOG = 10174,
    ID_PACKET_LOG = 10175,
    ID_PACKETS_WHILE_DISABLED = 10176,
    ID_INDEX_TO_LOG = 10177,
    ID_TIMING_TO_LOG = 10178,
    ID_ENCODER_INPUTS_TO_LOG = 10179,
    ID_RESTORE_DEFAULTS = 10180,

    // Device Info: the device address.
    ID_ADDRESS_IN_USE = 10200,
    ID_ADDRESS_SCAN = 10201,
    ID_ADDRESS_FIXED = 10202,
    ID_ADDRESS_TEXT = 10203,
};
