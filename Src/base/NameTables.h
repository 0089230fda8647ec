// Words for the numbers that log lines name: axes, host signals, host
// messages, host status codes and motion execution types. A number outside a
// table is named by a fallback text followed by the number.
#pragma once

#include <string>

std::string AxisName(int axis);
std::string SignalName(int signal);
std::string MessageName(int message);
std::string HostStatusName(int status);
std::string ExTypeName(int exType);
// "Disabled (actual RPM not reported)" ... for 0..4, else
// "Unknown SpindleRPM Mode(<n>)".
std::string SpindleRPMModeName(int mode);
// "None" ... for 0..6, else "Bad Encode Mode (<n>)".
std::string EncoderModeName(int mode);

// The plug-in's own message numbers carried to the GUI thread.
constexpr int kMsgStatusUpdate = 9998;
constexpr int kMsgSafeMessage = 9999;
