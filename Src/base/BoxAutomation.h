// Unattended runs: every message box and dialog is recorded and answered by
// rule instead of being shown, so nothing waits for a user.
//   VEXL_BOX_ANSWERS  rules "pattern=answer;...": the first rule whose pattern
//                     is found in the caption or the text gives the answer;
//                     a rule without "=" (or "*=answer") is the default.
//                     Answers: ok, cancel, yes, no, or a number.
//   VEXL_BOX_RECORD   a file to which one line per box is appended:
//                     caption TAB buttons TAB text TAB answer, each field with
//                     "\n", "\t" and "\\" escaped.
// Either variable set turns the automation on; without them boxes are shown.
#pragma once

#include <string>

namespace BoxAutomation {

bool Enabled();
// When the automation is on, tells the host's log window of instance `inst`
// so, once per process: nobody should run a machine whose boxes are answered
// unseen. True when it told.
bool AnnounceOnce(int inst);
// Records the box and returns the answer word its rule gives ("ok" when no
// rule matches).
std::string Answer(const std::string& caption, const std::string& text,
                   const std::string& buttons);

// The pieces, exposed for testing.
std::string MatchRule(const std::string& rules, const std::string& caption,
                      const std::string& text);
std::string EscapeField(const std::string& field);

}  // namespace BoxAutomation
