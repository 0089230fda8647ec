/*
 * PlanExpandedInputCP examines a ChargePumpSituation, meaning both charge pump signals and
 * whatever signal is on the pin, and picks one case. It sets the plan's action flags and builds
 * the explanatory paragraphs. ForceExpandedInputCPConfig then carries out those flags through host
 * signal calls in a fixed order: the pin's foreign signal first, then CP1 unmap, map and enable,
 * then the same three for CP2. It stops at the first failing call, and steps already done stay in
 * effect. A plan with cannotFix only shows an error box.
 */
#include "ChargePumpPlan.h"

#include "DebugLog.h"
#include "SafeMessage.h"

namespace {

// The first paragraph gets no leading blank line. If nothing is added, text stays empty, for
// example when cp1 is ours, on pin 17 and enabled and cp2 is not ours: then only enableCP1 is set.
void AddParagraph(std::string& text, const std::string& paragraph) {
    if (!text.empty())
        text += "\n\n";
    text += paragraph;
}

// P6 and P7 end their second sentence by whether the pump is enabled.
std::string EnabledEnding(bool enabled) {
    // The result is glued straight after the ioName. The enabled form closes the sentence and adds
    // a note, while the disabled form continues it.
    return enabled ? ".\nThat pin is not used as a charge pump signal for Expanded Inputs mode.\n"
                   : " but is disabled.\n";
}

// Used when both signals are ours: a stays on the pin and b is dropped. Callers pass (cp1, cp2) or
// (cp2, cp1) depending on which one already holds the pin.
std::string P3(const std::string& pin, const std::string& fix, const std::string& a,
               const std::string& b) {
    return "The '" + a + "' output is assigned to the Zentrel output " + pin + " as is needed.\n" +
           "However, the '" + b + "' output is also assigned to a Zentrel output.  Expanded Inputs mode\n" +
           "only needs one charge pump signal and it must be assigned to " + pin + ".\n" +
           "Clicking on '" + fix + "' will remove the '" + b + "' assignment, which is not needed.";
}

// Reached only for a signal that is assigned but not enabled. The branch choosing it has already
// excluded the assigned-and-enabled case for that signal.
std::string P10(const std::string& pin, const std::string& fix, const ChargePumpFacts& cp) {
    return "Expanded Inputs mode requires a charge pump signal be assigned to Zentrel " + pin + ".\n" +
           "Mach4 output '" + cp.name + "' is currently assigned to the '" + cp.deviceName + "' device.\n" +
           "However, the output is DISABLED (not being used).\n" + "Clicking on '" + fix +
           "' will re-assign '" + cp.name + "' from the '" + cp.deviceName + "' device to Zentrel " +
           pin + ".";
}

// This is the text for a signal that is not assigned anywhere. It pairs with mapping and enabling
// that signal without unmapping it first.
std::string P11(const std::string& pin, const std::string& fix, const ChargePumpFacts& cp) {
    return "Expanded Inputs mode requires a charge pump signal be assigned to Zentrel " + pin + ".\n" +
           "Mach4 output '" + cp.name + "' is currently not assigned to any device.\n" +
           "Clicking on '" + fix + "' will assign '" + cp.name + "' to Zentrel " + pin + ".";
}

}  // namespace

ExpandedInputCPPlan PlanExpandedInputCP(const ChargePumpSituation& s, const std::string& fix) {
    ExpandedInputCPPlan plan;
    const ChargePumpFacts& cp1 = s.cp1;
    const ChargePumpFacts& cp2 = s.cp2;
    const std::string& pin = s.pinName;
    // Without both handles no other fact can be trusted. Only cannotFix is set, and the text is
    // the whole message.
    if (!cp1.haveHandle || !cp2.haveHandle) {
        plan.cannotFix = 1;
        plan.text = "\nINTERNAL ERROR:\nCould not read current charge pump configuration. Contact VEXL for assistance.";
        return plan;
    }
    // Here -1 means nothing is on the pin. A foreign signal is flagged for unmapping regardless of
    // which case follows, and its paragraph comes before that case's paragraph.
    if (s.pin17Signal != -1 && s.pin17Signal != kSigChargePump1 && s.pin17Signal != kSigChargePump2) {
        plan.unmapPin17Signal = 1;
        AddParagraph(plan.text,
                     "Expanded Inputs mode requires that a charge pump signal be assigned to " + pin +
                         ".\n" + "The Zentrel '" + pin + "' output is currently assigned to the Mach4 " +
                         s.pin17SignalName + " output signal.\n" + "Clicking on '" + fix +
                         "' will remove " + pin + " from this output signal\n" +
                         "and assign it to one of the charge pump signals.");
    }
    // The branches are tried in order and the first match wins, so CP1 is preferred whenever it is
    // ours.
    if (cp1.ours && cp1.onPin17) {
        plan.enableCP1 = 1;
        if (!cp1.enabled)
            AddParagraph(plan.text,
                         "Expanded Inputs mode requires the charge pump signal be assigned to " + pin +
                             " AND be enabled.\n" + "Mach4 output '" + cp1.name +
                             "' is currently assigned to Zentrel output " + cp1.ioName +
                             " but is disabled.\n" + "Clicking on '" + fix + "'  will enable the '" +
                             cp1.name + "' output on Zentrel output " + pin + ".");
        // cp2 is redundant once cp1 holds the pin, so it is taken off wherever it sits.
        if (cp2.ours) {
            plan.unmapCP2 = 1;
            AddParagraph(plan.text, P3(pin, fix, cp1.name, cp2.name));
        }
    } else if (cp1.ours && cp2.ours && s.pin17Signal == kSigChargePump2) {
        plan.enableCP2 = 1;
        plan.unmapCP1 = 1;
        AddParagraph(plan.text, P3(pin, fix, cp2.name, cp1.name));
    } else if (cp1.ours && cp2.ours) {
        plan.mapCP1ToPin17 = plan.enableCP1 = plan.unmapCP2 = 1;
        AddParagraph(plan.text,
                     "Both the '" + cp1.name + "' and '" + cp2.name +
                         "' outputs are assigned to Zentrel output pins.\n" +
                         "However, neither one is assigned to output " + pin +
                         ", which is required by Expanded Inputs mode.\n" + "Clicking on '" + fix +
                         "' will change the '" + cp1.name + "' output so that it is assigned to " +
                         pin + " and\n" + "it will disable the '" + cp2.name +
                         "' output since Expanded Inputs mode only needs one charge pump signal.");
    } else if (cp1.ours) {
        plan.unmapCP1 = plan.mapCP1ToPin17 = plan.enableCP1 = 1;
        AddParagraph(plan.text,
                     "Expanded Inputs mode requires the charge pump signal be assigned to " + pin +
                         " AND be enabled.\n" + "Mach4 output '" + cp1.name +
                         "' is currently assigned to Zentrel output " + cp1.ioName +
                         EnabledEnding(cp1.enabled) + "Clicking on '" + fix +
                         "'  will re-assign the '" + cp1.name + "' output to Zentrel output " + pin + ".");
    } else if (cp2.ours && !cp2.onPin17) {
        plan.unmapCP2 = plan.mapCP2ToPin17 = plan.enableCP2 = 1;
        AddParagraph(plan.text,
                     "Expanded Inputs mode requires the charge pump signal be assigned to " + pin +
                         ".\n" + "Mach4 output '" + cp2.name +
                         "' is currently assigned to Zentrel output " + cp2.ioName +
                         EnabledEnding(cp2.enabled) + "Clicking on '" + fix + "' will re-assign the '" +
                         cp2.name + "' output to the Zentrel " + pin + " output pin.");
    } else if (cp2.ours) {
        plan.enableCP2 = 1;
        if (!cp2.enabled)
            AddParagraph(plan.text,
                         "Expanded Inputs mode requires the charge pump signal be assigned to " + pin +
                             " AND be enabled.\n" + "Mach4 output '" + cp2.name +
                             "' is currently assigned to Zentrel output " + cp2.ioName +
                             " but is disabled.\n" + "Clicking on '" + fix + "' will enable the '" +
                             cp2.name + "' output on Zentrel output " + pin + ".");
    } else if (cp1.assigned && cp1.enabled && cp2.assigned && cp2.enabled) {
        plan.cannotFix = 1;
        AddParagraph(plan.text,
                     "Expanded Inputs mode requires that a charge pump signal be assigned to the Zentrel " +
                         pin + " output.\n" + "Both Mach4 charge pump outputs are assigned to other devices.\n" +
                         "As long as Expanded Inputs mode is selected the Zentrel plug-in will prevent Mach4 from becoming\n" +
                         "enabled until one of the charge pump outputs is assigned to our " + pin + " output.");
    } else if (cp1.assigned && cp1.enabled) {
        plan.unmapCP2 = cp2.assigned ? 1 : 0;
        plan.mapCP2ToPin17 = plan.enableCP2 = 1;
        AddParagraph(plan.text, cp2.assigned ? P10(pin, fix, cp2) : P11(pin, fix, cp2));
    } else {
        plan.unmapCP1 = cp1.assigned ? 1 : 0;
        plan.mapCP1ToPin17 = plan.enableCP1 = 1;
        AddParagraph(plan.text, cp1.assigned ? P10(pin, fix, cp1) : P11(pin, fix, cp1));
    }
    return plan;
}

namespace {

constexpr const char* kForce = "ForceExpandedInputCPConfig: ";

// A non-success status is logged with its label, so each failure in the sequence names the call
// that stopped it.
bool Ok(int sts, const char* label) {
    if (sts == kMcOk)
        return true;
    vexlLog::ReportHostStatus(label, sts, LOG_ERROR);
    return false;
}

// The handle is zeroed before the lookup, so a failed lookup leaves 0 rather than a previous
// step's handle.
bool Handle(MINSTANCE inst, int32_t signal, const char* label, HMCSIG& handle) {
    handle = 0;
    return Ok(mcSignalGetHandle(inst, signal, &handle), label);
}

// Unmapped, disabled, active-high: a signal taken off a pin.
bool Release(HMCSIG h, const char* unmap, const char* enable, const char* activeLow) {
    // The && short-circuits, so later calls are skipped after the first failure and only that one
    // is logged.
    return Ok(mcSignalUnmap(h), unmap) && Ok(mcSignalEnable(h, 0), enable) &&
           Ok(mcSignalSetActiveLow(h, 0), activeLow);
}

// Use enables the signal and makes it active-high without touching its mapping. Mapping is a
// separate flag.
bool Use(HMCSIG h, const char* enable, const char* activeLow) {
    return Ok(mcSignalEnable(h, 1), enable) && Ok(mcSignalSetActiveLow(h, 0), activeLow);
}

}  // namespace

bool ForceExpandedInputCPConfig(MINSTANCE inst, MINSTANCE boxInst, const ExpandedInputCPPlan& plan,
                                HMCIO pin17Io, int32_t pin17Signal) {
    // cannotFix overrides every other flag. The box is shown on boxInst, while the signal calls
    // use inst.
    if (plan.cannotFix) {
        safeWxMessageBox box(int(boxInst),
                             "ERROR:\n\nThe VEXL-Zentrel-USB plug-in was unable to automatically "
                             "configure a\ncharge pump signal for use with 'Expanded Inputs' mode.",
                             "VEXL-Zentrel-USB PlugIn Config");
        box.Display();
        return false;
    }
    // Each step looks up its own handle into h, so no step depends on a handle fetched earlier.
    HMCSIG h = 0;
    // This runs before any charge pump is mapped to pin17Io.
    if (plan.unmapPin17Signal) {
        vexlLog::Write(LOG_INFO, "%sUnmapping Pin17", kForce);
        if (!Handle(inst, pin17Signal, "forceCP mcSignalGetHandle pin17", h) ||
            !Release(h, "forceCP mcSignalUnmap pin17", "forceCP mcSignalEnable pin17",
                     "forceCP mcSignalSetActiveLow pin17"))
            return false;
    }
    // When the plan also maps CP1, this step takes it off its old pin and disables it first, and
    // the next two steps re-map and re-enable it.
    if (plan.unmapCP1) {
        vexlLog::Write(LOG_INFO, "%sUnmapping CP", kForce);
        if (!Handle(inst, kSigChargePump1, "forceCP mcSignalGetHandle CP to unmap", h) ||
            !Release(h, "forceCP mcSignalUnmap CP", "forceCP mcSignalEnable CP",
                     "forceCP mcSignalSetActiveLow CP"))
            return false;
    }
    if (plan.mapCP1ToPin17) {
        vexlLog::Write(LOG_INFO, "%sMapping CP to Pin17", kForce);
        if (!Handle(inst, kSigChargePump1, "forceCP mcSignalGetHandle CP to map", h) ||
            !Ok(mcSignalMap(h, pin17Io), "forceCP mapping CP"))
            return false;
    }
    if (plan.enableCP1) {
        vexlLog::Write(LOG_INFO, "%sUsing/enabling CP", kForce);
        if (!Handle(inst, kSigChargePump1, "forceCP mcSignalGetHandle CP to use", h) ||
            !Use(h, "forceCP mcSignalEnable CP", "forceCP mcSignalSetActiveLow CP"))
            return false;
    }
    // CP2's steps run after CP1's. A plan that releases one charge pump and uses the other
    // therefore changes CP1 first.
    if (plan.unmapCP2) {
        vexlLog::Write(LOG_INFO, "%sUnmapping CP2", kForce);
        if (!Handle(inst, kSigChargePump2, "forceCP mcSignalGetHandle CP2", h) ||
            !Release(h, "forceCP mcSignalUnmap CP2", "forceCP mcSignalEnable CP2",
                     "forceCP mcSignalSetActiveLow CP2"))
            return false;
    }
    if (plan.mapCP2ToPin17) {
        vexlLog::Write(LOG_INFO, "%sMapping CP2 to Pin17", kForce);
        if (!Handle(inst, kSigChargePump2, "forceCP mcSignalGetHandle CP2 to map", h) ||
            !Ok(mcSignalMap(h, pin17Io), "forceCP mcSignalMap CP2"))
            return false;
    }
    if (plan.enableCP2) {
        vexlLog::Write(LOG_INFO, "%sUsing/enabling CP2", kForce);
        if (!Handle(inst, kSigChargePump2, "forceCP mcSignalGetHandle CP2 to use", h) ||
            !Use(h, "forceCP mcSignalEnable CP2", "forceCP mcSignalSetActiveLow CP2"))
            return false;
    }
    // This also returns true when the plan set no flags.
    return true;
}
