// The encoder: its type, index and resolution in the board's configuration
// packet, the host's MPG set-up checked, the count mirrored into the two host
// registers every tick (a user's edit passed to the board or refused), and
// the spindle-speed check that guards the start of every threading move.
#pragma once

#include <cstdint>

#include "HostApi.h"

class DidazIraDevice;
class MotionHost;
struct StatusSnapshot;

struct EncoderSettings {
    int32_t mode = 0;  // 0..6
    int32_t lineCount = 100;
    int32_t reversed = 0;
    int32_t tachActiveLow = 0;
};

// The encoder fields of the configuration packet; a mode out of range is
// reset to 0 in `s`. True when the machine must not be enabled.
bool ScanEncoderCfg(MINSTANCE boxInst, EncoderSettings& s, DidazIraDevice& device);

// What becomes of a count the user typed into "EncoderDRO".
enum class EncoderEdit { Accept, RefuseMappedToMpg, RefuseMode };
// Modes with an index (and no encoder) keep their count; any mode whose
// count drives an MPG keeps it while the machine is enabled, since a jump
// would jog the machine.
EncoderEdit DecideEncoderEdit(int32_t mode, bool mappedToMpg, bool machineEnabled);

// The threading limits, percent of the commanded RPM.
struct ThreadingLimits {
    int32_t rpmMode = 0;
    int32_t highPercent = 25;
    int32_t lowPercent = 50;
};

class vexlEncoder {
public:
    // mpgReg and droReg: the controller's "Encoder&MPG" and "EncoderDRO".
    vexlEncoder(MINSTANCE inst, MINSTANCE boxInst, DidazIraDevice& device, MotionHost& host,
                HMCREG mpgReg, HMCREG droReg);

    // The host's MPGs: true when one is set up so that jogging would be
    // erratic. Notes whether the encoder drives an MPG.
    bool ScanMPGConfig();
    bool MappedToMpg() const { return m_mappedToMpg; }
    // Every tick: an edit of "EncoderDRO" sent or refused, the board's
    // count written to the registers.
    void UpdateEncoder(int32_t mode, bool machineEnabled);
    // The first sample of a threading move: false refuses it (and disables).
    bool ThreadingStart(const ThreadingLimits& limits);

private:
    const MINSTANCE m_inst;
    const MINSTANCE m_boxInst;
    DidazIraDevice& m_device;
    MotionHost& m_host;
    const HMCREG m_mpgReg;
    const HMCREG m_droReg;
    bool m_mappedToMpg = false;
    int32_t m_lastCount = 0;
};
