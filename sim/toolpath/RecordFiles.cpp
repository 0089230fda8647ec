// Opening the record files for the readers.
#include <fstream>

#include "RecordReaders.h"

namespace toolpath {

namespace {

// Opens path in binary mode and hands the stream to the given reader, which fills record and sets
// error itself. A file that cannot be opened fails here, with a message naming the path.
template <typename Record, typename Reader>
bool ReadFile(const std::string& path, Record& record, std::string& error, Reader read) {
    // Binary mode leaves any '\r' bytes in place for the line reader to strip.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    return read(in, path, record, error);
}

} // namespace

bool ReadPlannerRecordingFile(const std::string& path, PlannerRecording& recording,
                              std::string& error) {
    return ReadFile(path, recording, error, ReadPlannerRecording);
}

bool ReadBoardRecordFile(const std::string& path, BoardRecord& record, std::string& error) {
    return ReadFile(path, record, error, ReadBoardRecord);
}

} // namespace toolpath
