// The window commands: what a user at the keyboard does with the plug-in's
// windows on the X display. A failure is a failed check; the job goes on.
#include "JobRunner.h"
#include "KeyChords.h"
#include "XWindowKeys.h"

bool JobRunner::ExecuteWindow(const NumberedCommand& numbered) {
    const JobCommand& command = numbered.command;
    std::string failure;
    if (command.verb == JobVerb::PressKey) {
        std::vector<KeyChord> chords;
        failure = ParseKeyChords(command.text2, &chords);
        if (failure.empty())
            failure = PressKeys(command.text, chords);
    } else {
        failure =
            WaitForWindow(command.text, command.withinMs, command.verb == JobVerb::ExpectWindow);
    }
    Verdict(numbered.lineNumber, command, failure.empty(), failure);
    return true;
}
