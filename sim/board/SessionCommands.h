// Handlers of the session commands: enable, status, identity, echo, error
// message and outputs.
#pragma once

#include "CommandTable.h"

namespace boardsim {

void HandleEnab(BoardContext& ctx, const Request& request, Answer& answer);
void HandleStat(BoardContext& ctx, const Request& request, Answer& answer);
void HandleInfo(BoardContext& ctx, const Request& request, Answer& answer);
void HandleEcho(BoardContext& ctx, const Request& request, Answer& answer);
void HandleEmsg(BoardContext& ctx, const Request& request, Answer& answer);
void HandleOutp(BoardContext& ctx, const Request& request, Answer& answer);

// Longest texts the fixed reply fields carry (their terminator excluded).
constexpr size_t kMaxSerialText = proto::info::kSerialSize - 1;
constexpr size_t kEmsgTextOffset = 8;
constexpr size_t kMaxErrorText = proto::kEmsgReplySize - kEmsgTextOffset - 1;

} // namespace boardsim
