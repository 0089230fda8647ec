// One of a controller's extra log files (motion, position, packet, I/O data).
// Writers and the close/reopen around host package creation run on different
// threads, so every use of the file is under the object's lock.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class vexlExtraLog {
public:
    enum Mode { Text = 0, Binary = 1 };

    vexlExtraLog(Mode mode, std::string name);
    ~vexlExtraLog();
    vexlExtraLog(const vexlExtraLog&) = delete;
    vexlExtraLog& operator=(const vexlExtraLog&) = delete;

    // Creates the file anew; fails if one is open already or it cannot be opened.
    bool Open(const std::string& path);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Raw bytes, for the binary packet log.
    void WriteBytes(const void* data, size_t len);
    // Closed around host package creation, then reopened for appending.
    void TemporaryClose();
    bool Reopen();
    // Closed for good: the path is forgotten.
    void Close();

    bool IsOpen() const;
    bool IsTemporarilyClosed() const;
    std::string Path() const;
    const std::string& Name() const { return m_name; }

private:
    const Mode m_mode;
    const std::string m_name;
    mutable std::mutex m_lock;  // protects the fields below
    std::string m_path = "<none>";
    FILE* m_file = nullptr;
    bool m_tempClosed = false;
};
