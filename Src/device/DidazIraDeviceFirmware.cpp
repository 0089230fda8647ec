// The firmware update on the device object: the download thread, BOOT, the
// PROG exchange and the image table. The transfer itself is FirmwareTransfer.
#include <chrono>
#include <cstring>
#include <random>

#include "DebugLog.h"
#include "DidazIraDevice.h"
#include "FirmwareConstants.h"
#include "FirmwareKeys.h"
#include "FirmwareTransfer.h"
#include "PacketStatusNames.h"
#include "StatusNames.h"
#include "vexCommsDevice.h"

namespace {

constexpr const char* kThreadPrefix = "FirmwareThread: ";
constexpr const char* kEndPrefix = "EndFirmwareDownload: ";
// Download statuses shared with pollers: 8 while running, 9 failed, 10 aborted; 0 means done.
constexpr int kStatusRunning = 8;
constexpr int kStatusFailed = 9;
constexpr int kStatusAborted = 10;
// The reconnect delay advances progress by 2 per step, so 51 steps run progress from 0 to 100.
constexpr int kDelaySteps = 51;
// After a stop or a failure that left no link, the board is looked for this
// many times, a second apart (it may still be on its way back).
constexpr int kRecoveryAttempts = 6;

// Appended to failures where the board could not be rebooted, after which the user needs outside
// help.
const std::string kContactLines =
    "\nPlease contact VEXL suppport either via our forums (https://www.vexl-controls.example/forum/)\n"
    "or via email (see the 'Contact Us' page at https://www.vexl-controls.example).";

// For example, (1, 2, 3) gives "1.2.3".
std::string Version(int major, int minor, int build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}

// For example, 255 gives "255 (Unknown VEXL device)".
std::string TypeText(int type) {
    return std::to_string(type) + " (" + GetDeviceTypeName(type) + ")";
}

// The PCB revisions an image row serves, in words.
std::string RevisionRange(const FirmwareImage& image) {
    if (image.pcbLowest == image.pcbHighest)
        return GetPcbRevName(image.pcbLowest);
    // kPcbAndNewer marks a row whose upper end is open.
    if (image.pcbHighest == proto::image::kPcbAndNewer)
        return GetPcbRevName(image.pcbLowest) + " and newer";
    return GetPcbRevName(image.pcbLowest) + " to " + GetPcbRevName(image.pcbHighest);
}

// The default random source. It takes one random_device word per 4 bytes, low byte first. For len
// 6 it draws two words and uses two bytes of the second. Each thread gets its own device.
void SystemRandom(uint8_t* out, size_t len) {
    static thread_local std::random_device device;
    for (size_t i = 0; i < len; i += 4) {
        const uint32_t word = device();
        for (size_t b = 0; b < 4 && i + b < len; ++b)
            out[i + b] = uint8_t(word >> (8 * b));
    }
}

}  // namespace

// ---- the image table

void DidazIraDevice::SetFirmwareImages(std::vector<FirmwareImage> images) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareImages = std::move(images);
    // The flag makes the given table win even when it is empty, so a test can supply no images at
    // all.
    m_firmwareImagesSet = true;
}

const FirmwareImage* DidazIraDevice::FindFirmwareImage(int deviceType, int pcbRevision) const {
    // 255 and negative codes name no board, so no image is looked up.
    if (deviceType == kUnknownDeviceType || deviceType < 0)
        return nullptr;
    // Clearing the boot-loader bit lets 129 search the same rows as 1.
    int type = deviceType & ~kBootLoaderTypeOffset;
    // Type 0 shares type 1's rows: 128 becomes 0 after the mask, then 1.
    if (type == 0)
        type = 1;
    // The table set through SetFirmwareImages once that ran; otherwise the shipped images.
    const std::vector<FirmwareImage>& images =
        m_firmwareImagesSet ? m_firmwareImages : ShippedFirmwareImages();
    // The first row in table order whose type matches and whose inclusive PCB range holds the
    // revision wins, so row order decides overlaps.
    for (const FirmwareImage& image : images) {
        if (image.deviceType == type && image.pcbLowest <= pcbRevision &&
            pcbRevision <= image.pcbHighest)
            return &image;
    }
    return nullptr;
}

void DidazIraDevice::SetFirmwareKeys(std::shared_ptr<const FirmwareKeyTable> keys) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareKeys = std::move(keys);
}

void DidazIraDevice::SetFirmwareRandom(std::function<void(uint8_t*, size_t)> random) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareRandom = std::move(random);
}

// ---- shared state

int DidazIraDevice::GetFirmwareProgress() {
    nfMutexLocker lock(m_firmwareMutex);
    return m_firmwareProgress;
}

int DidazIraDevice::GetFirmwareStatus() {
    nfMutexLocker lock(m_firmwareMutex);
    return m_firmwareStatus;
}

std::string DidazIraDevice::TakeFirmwareMessages() {
    nfMutexLocker lock(m_firmwareMutex);
    std::string text;
    // Swapping empties the buffer, so each line reaches one caller only.
    text.swap(m_firmwareText);
    return text;
}

void DidazIraDevice::AddFirmwareMessage(const std::string& text) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareText += text;
}

void DidazIraDevice::SetFirmwareProgress(int percent) {
    nfMutexLocker lock(m_firmwareMutex);
    // Clamps to 0..100: 150 stores 100, and -3 stores 0.
    m_firmwareProgress = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void DidazIraDevice::SetFirmwareStatus(int status) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareStatus = status;
}

// The text and the failed status change under one lock, so a poller that sees 9 also finds the
// text.
void DidazIraDevice::FirmwareFail(const std::string& text) {
    nfMutexLocker lock(m_firmwareMutex);
    m_firmwareText += text;
    m_firmwareStatus = kStatusFailed;
}

// ---- the thread

int DidazIraDevice::StartFirmwareDownload() {
    if (!m_connected || m_commError)
        return proto::DEV_CANNOT_COMMUNICATE;
    // The board restarts during a download: never under a machine that may
    // be moving.
    if (m_enable) {
        vexlLog::Write(LOG_ERROR, "%smachine enabled, download refused", kEndPrefix);
        return proto::DEV_NOT_ALLOWED;
    }
    // Held through start, so StartFirmwareDownload, EndFirmwareDownload and FirmwareThreadExists
    // never act on the thread object at the same time.
    std::lock_guard lock(m_firmwareThreadLock);
    // A download that has ended (aborted, say) is collected here; one that
    // still runs keeps the device.
    if (m_firmwareThread.joinable()) {
        // Reports 8, the same number as the running status, as "one download already runs".
        if (m_firmwareRunning)
            return kStatusRunning;
        // A finished thread must be joined before the object is reassigned: assigning to a
        // joinable std::thread terminates the process.
        m_firmwareThread.join();
    }
    {
        // Reset before the thread exists, so a poll right after this call sees 8 and 0 % rather
        // than the last run's result.
        nfMutexLocker state(m_firmwareMutex);
        m_firmwareProgress = 0;
        m_firmwareStatus = kStatusRunning;
        m_firmwareText.clear();
    }
    // Cleared here so that a stop or quit left from the previous run does not end the new one at
    // once.
    m_firmwareStop = false;
    m_firmwareQuit = false;
    // Set before the thread starts, so FirmwareThreadRunning is already true when this returns;
    // the lambda clears it once FirmwareThread returns.
    m_firmwareRunning = true;
    try {
        m_firmwareThread = std::thread([this] {
            FirmwareThread();
            m_firmwareRunning = false;
        });
    } catch (...) {
        // Thread creation threw, so the status is moved off 8; otherwise pollers would wait on a
        // download that never runs.
        m_firmwareRunning = false;
        SetFirmwareStatus(kStatusFailed);
        return proto::DEV_THREAD_ERROR;
    }
    return proto::DEV_OK;
}

void DidazIraDevice::RequestFirmwareStop() {
    {
        // Setting the flag under the wake lock before notifying keeps a FirmwareSleep between its
        // predicate check and its wait from missing the wake-up.
        std::lock_guard wake(m_firmwareWakeLock);
        m_firmwareStop = true;
    }
    m_firmwareWakeCv.notify_all();
}

bool DidazIraDevice::FirmwareThreadExists() {
    std::lock_guard lock(m_firmwareThreadLock);
    return m_firmwareThread.joinable();
}

bool DidazIraDevice::FirmwareThreadRunning() const { return m_firmwareRunning; }

void DidazIraDevice::EndFirmwareDownload(bool deleteThread) {
    std::lock_guard lock(m_firmwareThreadLock);
    if (!m_firmwareThread.joinable())
        return;
    // Without deleteThread, this only waits for the download to end on its own. The thread lock
    // stays held across the join, so a new start waits as well.
    if (deleteThread) {
        vexlLog::Write(LOG_DEBUG, "%sDelete()", kEndPrefix);
        // Whoever deletes the thread is done with the device: no link
        // recovery after the stop.
        m_firmwareQuit = true;
        RequestFirmwareStop();
    }
    vexlLog::Write(LOG_DEBUG, "%sWait()", kEndPrefix);
    m_firmwareThread.join();
    vexlLog::Write(LOG_DEBUG, "%sdeleting thread instance", kEndPrefix);
}

bool DidazIraDevice::FirmwareSleep(int ms) {
    std::unique_lock wake(m_firmwareWakeLock);
    // wait_for returns true once the stop flag is set, so this is false on a stop and true after
    // the full time. It returns false at once if the flag was already set.
    return !m_firmwareWakeCv.wait_for(wake, std::chrono::milliseconds(ms),
                                      [this] { return m_firmwareStop.load(); });
}

// BOOT. The boot-loader word is the one the board's boot loader takes as the
// request to enter it.
int DidazIraDevice::RebootDevice(bool intoBootLoader) {
    if (!m_connected || m_commError) {
        vexlLog::Write(LOG_DEBUG, "%s while comms error", "PGD::RebootDevice()");
        return proto::DEV_CANNOT_COMMUNICATE;
    }
    uint8_t request[proto::boot::kSize];
    proto::PutU32(request, proto::kBOOT);
    // The packet is the BOOT code followed by one word choosing the boot loader or the
    // application.
    proto::PutU32(request + proto::boot::kWord,
                  intoBootLoader ? proto::kBootEnterLoader : proto::boot::kStartApplication);
    const int sts = SendPacketWithAck(request, sizeof request);
    if (sts != 0) {
        vexlLog::Write(LOG_ERROR, "PGD::RebootDevice() failed, sts %d (%s)", sts,
                       PacketStatusName(sts).c_str());
        return proto::DEV_COMM_ERROR;
    }
    return proto::DEV_OK;
}

int DidazIraDevice::SendProgPacket(int32_t word, const uint8_t* data, uint8_t* reply,
                                   int* replyLen) {
    const char* prefix = "SendProgPacket: ";
    // Held across the send and the receive, so no other request can take this PROG's reply off the
    // transport.
    nfMutexLocker lock(m_packetMutex);
    if (!m_connected || m_transport == nullptr)
        return proto::DEV_NOT_FOUND;
    uint8_t packet[proto::prog::kSize];
    proto::PutU32(packet, proto::kPROG);
    proto::PutI32(packet + proto::prog::kWord, word);
    // Copies exactly kDataSize bytes, so data must hold at least that many.
    std::memcpy(packet + proto::prog::kData, data, proto::prog::kDataSize);
    const int sent = m_transport->Send(packet, int(sizeof packet));
    if (sent != int(sizeof packet)) {
        vexlLog::Write(LOG_ERROR, "%sProgPkt sent %d bytes, expected %d", prefix, sent,
                       int(sizeof packet));
        return proto::DEV_WRITE_FAILED;
    }
    uint8_t answer[proto::prog::kSize] = {};
    // Only the image header block is given a 4-second wait.
    const double timeout = word == proto::prog::kImageHeaderBlock ? 4.0 : 0.0;
    const int received = m_transport->Receive(answer, int(sizeof answer), timeout);
    // A full-size reply is the PROG answer. Its text is copied out even when the status reports an
    // error.
    if (received == int(proto::prog::kSize)) {
        if (reply != nullptr)
            std::memcpy(reply, answer + proto::prog::kReplyText, proto::prog::kDataSize);
        if (replyLen != nullptr)
            *replyLen = int(proto::prog::kDataSize);
        const int32_t status = proto::GetI32(answer + proto::prog::kReplyStatus);
        if (status != 0) {
            // The reason is the board's text: bounded by the reply.
            const char* text = reinterpret_cast<const char*>(answer + proto::prog::kReplyText);
            // strnlen stops at kDataSize, so a text without a terminator ends at the reply's edge.
            const std::string reason(text, strnlen(text, proto::prog::kDataSize));
            vexlLog::Write(LOG_ERROR, "%sProgPkt ACK with ERROR %d (%s), msg '%s'", prefix,
                           int(status), PacketStatusName(status).c_str(), reason.c_str());
            return proto::DEV_COMM_ERROR;
        }
        return proto::DEV_OK;
    }
    // An acknowledgement-size reply means the board answered with a plain acknowledgement. Its
    // status word follows the 4-byte code, and this always counts as an error.
    if (received == int(proto::kAckSize)) {
        const int32_t status = proto::GetI32(answer + 4);
        if (status == proto::PKT_UNKNOWN_COMMAND)
            vexlLog::Write(LOG_ERROR, "%sProgPkt got 'Unknown Cmd' ACK", prefix);
        else
            vexlLog::Write(LOG_ERROR, "%sProgPkt got ACK pkt sts = %d (%s)", prefix, int(status),
                           PacketStatusName(status).c_str());
        return proto::DEV_COMM_ERROR;
    }
    // Any other length, including 0, counts as a read failure.
    vexlLog::Write(LOG_ERROR, "%sProgPkt read %d bytes, expected %d", prefix, received,
                   int(sizeof packet));
    return proto::DEV_READ_FAILED;
}

// Disconnect, the reconnect delay with its progress, and the reconnect.
// DEV_ABORTED when the stop request came during the delay.
int DidazIraDevice::FirmwareReconnect(const std::string& address) {
    vexlLog::Write(LOG_DEBUG, "%sdisconnecting", kThreadPrefix);
    // Disconnecting before the delay lets the board drop off and come back while the port is
    // closed.
    Disconnect();
    vexlLog::Write(LOG_DEBUG, "%sbegin reconnect delay", kThreadPrefix);
    AddFirmwareMessage("Delaying for device disconnect/reconnect\n");
    // Progress runs 0, 2, ... 100; with the default 100 ms step, the delay lasts about 5.1 s.
    for (int step = 0; step < kDelaySteps; ++step) {
        SetFirmwareProgress(step * 2);
        // A stop during the delay returns before connect, leaving the link closed for
        // RecoverFirmwareLink to deal with.
        if (!FirmwareSleep(m_firmwareDelayStepMs))
            return proto::DEV_ABORTED;
    }
    vexlLog::Write(LOG_DEBUG, "%send reconnect delay", kThreadPrefix);
    AddFirmwareMessage("Attempting to reconnect\n");
    const int sts = connect(address);
    vexlLog::Write(LOG_INFO, "%sreconnect status %d (%s)", kThreadPrefix, sts,
                   DeviceStatusName(sts).c_str());
    return sts;
}

// After a stop or a failure that left the link down: the board is looked for
// again so that the plug-in goes on with it (in its boot loader or not).
void DidazIraDevice::RecoverFirmwareLink(const std::string& address) {
    // Nothing to do while the link is up and free of errors.
    if (m_connected && !m_commError)
        return;
    AddFirmwareMessage("Reconnecting to the device\n");
    // At most 6 connect attempts. m_firmwareQuit, set by EndFirmwareDownload(true), ends the loop
    // at any point.
    for (int attempt = 0; attempt < kRecoveryAttempts && !m_firmwareQuit; ++attempt) {
        if (attempt > 0) {
            std::unique_lock wake(m_firmwareWakeLock);
            // Waits a second between attempts and wakes early only on quit; a plain stop request
            // does not cut the wait short.
            m_firmwareWakeCv.wait_for(wake, std::chrono::seconds(1),
                                      [this] { return m_firmwareQuit.load(); });
        }
        if (m_firmwareQuit)
            break;
        const int sts = connect(address);
        vexlLog::Write(LOG_INFO, "%slink recovery status %d (%s)", kThreadPrefix, sts,
                       DeviceStatusName(sts).c_str());
        if (sts == proto::DEV_OK) {
            AddFirmwareMessage("Device reconnected, device type " + TypeText(GetDeviceType()) +
                               "\n");
            return;
        }
        // A failed connect is undone, so each attempt starts from a closed link.
        Disconnect();
    }
    // After a quit the caller is done with the device, so no advice is added.
    if (!m_firmwareQuit)
        AddFirmwareMessage("The device could not be reached again: close Mach4, check the "
                           "device and re-start Mach4\n");
}

void DidazIraDevice::FirmwareThread() {
    // Read once, so both reboots and any recovery reconnect to the address the download started
    // on.
    const std::string address = Address();
    int type = GetDeviceType();
    vexlLog::Write(LOG_INFO, "%sfound devtype %d (%s)", kThreadPrefix, type,
                   GetDeviceTypeName(type).c_str());
    const bool inBootLoader = IsBootLoaderType(type);
    // The model with the boot-loader bit cleared, used later to check the board that answers after
    // the reboot.
    const int model = type & ~kBootLoaderTypeOffset;
    if (!inBootLoader && !IsApplicationType(type)) {
        FirmwareFail("Unknown device found, device ID " + TypeText(type) +
                     "\nCannot download firmware\n");
        return;
    }

    // Everything the transfer needs is checked before the board is asked to
    // leave its application: a board sent to its boot loader for nothing
    // would stay there.
    const int pcb = GetPcbRev();
    // 0..7 are the revisions GetPcbRevName names; -1 (unknown) and anything else stop here.
    if (pcb < 0 || pcb > 7) {
        vexlLog::Write(LOG_ERROR, "%sunknown PCB revision %d", kThreadPrefix, pcb);
        FirmwareFail("Found unknown PCB revision (" + std::to_string(pcb) + ", '" +
                     GetPcbRevName(pcb) + "'), aborting");
        return;
    }
    const FirmwareImage* found = FindFirmwareImage(type, pcb);
    if (found == nullptr) {
        vexlLog::Write(LOG_ERROR, "%sno firmware image for type %d PCB revision %d",
                       kThreadPrefix, type, pcb);
        FirmwareFail("No matching firmware image for PCB revision (" + std::to_string(pcb) +
                     ", '" + GetPcbRevName(pcb) + "'), aborting");
        return;
    }
    // A copy of the row, so the download no longer depends on the table; the later check compares
    // its bytes pointer and length.
    const FirmwareImage image = *found;
    if (FirmwareBlockCount(image.length) == 0 || image.bytes == nullptr) {
        vexlLog::Write(LOG_ERROR, "%sinvalid firmware image size %zu", kThreadPrefix,
                       image.length);
        FirmwareFail("** INTERNAL ERROR: Invalid firmware image size **\n");
        return;
    }
    std::shared_ptr<const FirmwareKeyTable> keys = FirmwareKeys();
    if (keys == nullptr) {
        FirmwareFail("** INTERNAL ERROR: Firmware key table missing or damaged **\n");
        return;
    }

    // A board running its application is first rebooted into its boot loader; one already there
    // goes straight to the transfer.
    if (!inBootLoader) {
        AddFirmwareMessage("Entering download mode (may take a few seconds)\n");
        const int sts = RebootDevice(true);
        vexlLog::Write(LOG_DEBUG, "%sreboot into boot loader status %d (%s)", kThreadPrefix, sts,
                       DeviceStatusName(sts).c_str());
        if (sts != 0) {
            FirmwareFail("Could not enter download mode, error " + std::to_string(sts) + " " +
                         DeviceStatusName(sts) + "\n" + kContactLines);
            return;
        }
        if (!ReconnectOrEnd(address, "Could not reconnect to device, error "))
            return;
        // The type is read again from the board that answered the reconnect.
        type = GetDeviceType();
        vexlLog::Write(LOG_INFO, "%sreconnect into boot loader device type %d (%s)", kThreadPrefix,
                       type, GetDeviceTypeName(type).c_str());
        if (!IsBootLoaderType(type)) {
            FirmwareFail(IsApplicationType(type)
                             ? "Unable to start boot loader (rebooted back into main application)\n"
                               "Aborting download\n"
                             : "Unable to start boot loader, unexpected device type " +
                                   TypeText(type) + " found\nAborting download\n");
            return;
        }
        // Whatever answered after the reboot must be the board the image was
        // chosen for: another model's boot loader would take a foreign image.
        const int loaderPcb = GetPcbRev();
        const FirmwareImage* loaderImage = FindFirmwareImage(type, loaderPcb);
        // The board must be the same model and must select the very same image; a different PCB
        // revision that maps to another row fails here.
        if ((type & ~kBootLoaderTypeOffset) != model || loaderImage == nullptr ||
            loaderImage->bytes != image.bytes || loaderImage->length != image.length) {
            vexlLog::Write(LOG_ERROR,
                           "%sboot loader type %d PCB %d, image chosen for type %d PCB %d",
                           kThreadPrefix, type, loaderPcb, model, pcb);
            FirmwareFail("Unexpected boot loader found, device type " + TypeText(type) + " PCB " +
                         GetPcbRevName(loaderPcb) + ", the firmware was chosen for " +
                         GetDeviceTypeName(model) + " PCB " + GetPcbRevName(pcb) +
                         "\nAborting download\n");
            return;
        }
        // The reconnect delay drove progress to 100, so it restarts at 0 for the transfer.
        SetFirmwareProgress(0);
    } else {
        AddFirmwareMessage("Device boot loader already running (this is not an error)\n");
    }

    // On failure the transfer has already set 9 or 10; the link is then looked for again.
    if (!DoFirmwareDownload(image, *keys, type, pcb)) {
        RecoverFirmwareLink(address);
        return;
    }

    AddFirmwareMessage("Done\nRestarting device with new firmware (may take a few seconds)\n");
    // Reboots from the boot loader into the new application.
    const int sts = RebootDevice(false);
    vexlLog::Write(LOG_DEBUG, "%sreboot into main app status %d (%s)", kThreadPrefix, sts,
                   DeviceStatusName(sts).c_str());
    if (sts != 0) {
        FirmwareFail("Could not exit firmware downloader, error " + std::to_string(sts) + " " +
                     DeviceStatusName(sts) + "\n" + kContactLines);
        return;
    }
    if (!ReconnectOrEnd(address, "Could not reconnect to new device firmware, error "))
        return;
    type = GetDeviceType();
    vexlLog::Write(LOG_INFO, "%sreconnect into app device type %d (%s)", kThreadPrefix, type,
                   GetDeviceTypeName(type).c_str());
    if (!IsApplicationType(type)) {
        FirmwareFail(IsBootLoaderType(type)
                         ? "Unable to start new firmware (reboot went back into boot loader)\n"
                           "Aborting download\n"
                         : "Unable to start new firmware, unexpected device type " +
                               TypeText(type) + " found\nAborting download\n");
        return;
    }
    // Success only when the board runs the version it was given.
    int running[3];
    GetFirmwareVersion(running);
    // Every part of the version must match; a board that came back with its old firmware fails
    // here.
    if (running[0] != image.major || running[1] != image.minor || running[2] != image.build) {
        vexlLog::Write(LOG_ERROR, "%snew firmware reports %d.%d.%d, expected %d.%d.%d",
                       kThreadPrefix, running[0], running[1], running[2], int(image.major),
                       int(image.minor), int(image.build));
        FirmwareFail("The device reports firmware version " +
                     Version(running[0], running[1], running[2]) + ", expected " +
                     Version(image.major, image.minor, image.build) + "\n");
        return;
    }
    // Status 0, done, is set only after every check has passed.
    SetFirmwareStatus(0);
}

// The reconnect after a reboot; false when the thread must end (the status
// and the lines are set, and the link was looked for again).
bool DidazIraDevice::ReconnectOrEnd(const std::string& address, const char* failure) {
    const int sts = FirmwareReconnect(address);
    if (sts == proto::DEV_ABORTED) {
        // The user sees the stop at once; the link comes back behind it.
        SetFirmwareStatus(kStatusAborted);
        RecoverFirmwareLink(address);
        return false;
    }
    if (sts != 0) {
        // The link is closed before the recovery attempts. FirmwareFail comes last, so its text
        // follows the recovery lines and status 9 is set after them.
        Disconnect();
        RecoverFirmwareLink(address);
        FirmwareFail(failure + std::to_string(sts) + " " + DeviceStatusName(sts) + "\n");
        return false;
    }
    return true;
}

bool DidazIraDevice::DoFirmwareDownload(const FirmwareImage& image, const FirmwareKeyTable& keys,
                                        int deviceType, int pcb) {
    (void)pcb;
    const std::string line = "Downloading firmware version " +
                             Version(image.major, image.minor, image.build) + " for " +
                             GetDeviceTypeName(deviceType & ~kBootLoaderTypeOffset) + " " +
                             RevisionRange(image) + " PCB\n";
    vexlLog::Write(LOG_DEBUG, "PGD::DoFirmwareDownload: %s", line.c_str());
    AddFirmwareMessage(line);

    // Adapts the device to the transfer's interface: PROG exchanges, randomness, progress, stop
    // checks and messages.
    struct DeviceIo : FirmwareTransferIo {
        DidazIraDevice& device;
        std::function<void(uint8_t*, size_t)> random;
        explicit DeviceIo(DidazIraDevice& d, std::function<void(uint8_t*, size_t)> r)
            : device(d), random(std::move(r)) {}
        int SendProg(int32_t block, const uint8_t (&data)[proto::prog::kDataSize]) override {
            uint8_t reply[proto::prog::kDataSize];
            int replyLen = 0;
            // The reply text is discarded; only the status decides.
            return device.SendProgPacket(block, data, reply, &replyLen);
        }
        void Random(uint8_t* out, size_t len) override { random(out, len); }
        void Progress(int percent) override {
            device.SetFirmwareProgress(percent);
            // Yields after each progress update so threads polling the progress get a turn.
            std::this_thread::yield();
        }
        // Reads the atomic stop flag directly, with no lock.
        bool StopRequested() override { return device.m_firmwareStop; }
        void AddMessage(const std::string& text) override { device.AddFirmwareMessage(text); }
    };
    std::function<void(uint8_t*, size_t)> random;
    {
        nfMutexLocker lock(m_firmwareMutex);
        // Copied under the lock, so a later SetFirmwareRandom cannot change the source during a
        // transfer; without a seam, SystemRandom is used.
        random = m_firmwareRandom ? m_firmwareRandom : SystemRandom;
    }
    DeviceIo io(*this, std::move(random));
    switch (RunBlockTransfer(image, keys, io)) {
        case TransferResult::Done:
            AddFirmwareMessage("Firmware download complete\n");
            return true;
        case TransferResult::Aborted:
            SetFirmwareStatus(kStatusAborted);
            return false;
        case TransferResult::Failed:
            SetFirmwareStatus(kStatusFailed);
            return false;
    }
    // Reached only by a result outside the three listed.
    return false;
}

std::shared_ptr<const FirmwareKeyTable> DidazIraDevice::FirmwareKeys() {
    nfMutexLocker lock(m_firmwareMutex);
    // Loaded on first use, under the firmware mutex, and cached.
    if (m_firmwareKeys == nullptr) {
        const std::string path = InstalledFirmwareKeyPath();
        // An empty path is not cached, so the next call looks again.
        if (path.empty()) {
            vexlLog::Write(LOG_ERROR, "Firmware key table not looked for: the plug-in's folder "
                                      "is unknown");
            return nullptr;
        }
        std::string error;
        m_firmwareKeys = LoadFirmwareKeyTable(path, &error);
        // A failed load leaves the pointer null, so the next download tries the file again.
        if (m_firmwareKeys == nullptr)
            vexlLog::Write(LOG_ERROR, "Firmware key table '%s' not usable: %s", path.c_str(),
                           error.c_str());
    }
    // The shared pointer keeps this table alive for the caller even if SetFirmwareKeys replaces it
    // during the transfer.
    return m_firmwareKeys;
}
