// The host API for the spindle (ranges, commanded and sensed RPM) and MPGs.
#include "CoreExport.h"
#include "ExportHelpers.h"

// Unmangled C names, exported through the core's export macro, so the host can look the functions
// up by name.
#define EXPORT extern "C" VEXL_CORE_EXPORT

namespace {

// Checks the range index before the output pointer, so a bad range reports kMcInvalidParameter
// even when out is null. fn picks the per-range field of the spindle state and runs inside
// WithInstance.
template <typename Fn> int32_t WithRange(MINSTANCE inst, int32_t range, double* out, Fn&& fn) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (range < 0 || range >= kMcMaxSpindleRanges)
            return kMcInvalidParameter;
        if (out == nullptr)
            return kMcInvalidArg;
        *out = fn(s.spindle, static_cast<size_t>(range));
        return kMcOk;
    });
}

// Same checks as WithRange, for one MPG's state.
template <typename Fn> int32_t WithMpg(MINSTANCE inst, int32_t mpg, double* out, Fn&& fn) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (mpg < 0 || mpg >= kMcMaxMpgs)
            return kMcInvalidParameter;
        if (out == nullptr)
            return kMcInvalidArg;
        *out = fn(s.mpgs[static_cast<size_t>(mpg)]);
        return kMcOk;
    });
}

} // namespace

EXPORT int32_t mcSpindleGetCommandRPM(MINSTANCE inst, double* rpm) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (rpm == nullptr)
            return kMcInvalidArg;
        *rpm = s.spindle.direction != 0 ? s.spindle.commandRpm : 0.0;
        return kMcOk;
    });
}

EXPORT int32_t mcSpindleGetCurrentRange(MINSTANCE inst, int32_t* range) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (range == nullptr)
            return kMcInvalidArg;
        *range = s.spindle.range;
        return kMcOk;
    });
}

EXPORT int32_t mcSpindleGetMaxRPM(MINSTANCE inst, int32_t range, double* rpm) {
    return WithRange(inst, range, rpm, [](const SpindleState& s, size_t r) { return s.maxRpm[r]; });
}

EXPORT int32_t mcSpindleGetAccelTime(MINSTANCE inst, int32_t range, double* seconds) {
    return WithRange(inst, range, seconds,
                     [](const SpindleState& s, size_t r) { return s.accelTime[r]; });
}

EXPORT int32_t mcSpindleGetDecelTime(MINSTANCE inst, int32_t range, double* seconds) {
    return WithRange(inst, range, seconds,
                     [](const SpindleState& s, size_t r) { return s.decelTime[r]; });
}

EXPORT int32_t mcSpindleSetSensorRPM(MINSTANCE inst, double rpm) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        // Accepts only [0, 1e7), because any comparison with NaN is false.
        if (!(rpm >= 0.0 && rpm < 1e7)) // also refuses NaN
            return kMcInvalidParameter;
        // Kept as given, for mcSpindleGetSensorRPM to read back.
        s.spindle.sensorRpm = rpm;
        return kMcOk;
    });
}

EXPORT int32_t mcSpindleGetSensorRPM(MINSTANCE inst, double* rpm) {
    return WithInstance(inst, [&](InstanceState& s, int32_t, Outbox&) -> int32_t {
        if (rpm == nullptr)
            return kMcInvalidArg;
        *rpm = s.spindle.sensorRpm;
        return kMcOk;
    });
}

EXPORT int32_t mcMpgGetAccel(MINSTANCE inst, int32_t mpg, double* percent) {
    return WithMpg(inst, mpg, percent, [](const MpgState& m) { return m.accel; });
}

EXPORT int32_t mcMpgGetRate(MINSTANCE inst, int32_t mpg, double* percent) {
    return WithMpg(inst, mpg, percent, [](const MpgState& m) { return m.rate; });
}
