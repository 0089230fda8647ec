// The board's boot loader and its flash: BOOT decides the next mode, PROG
// takes a firmware image block by block (the key header, the image header
// under key #1, then blocks under keys #2, #1, ... alternately, each key's
// CBC chain running on, every block's payload deciphered with the board's own
// key), and the flash holds what was written. Faults on request make it
// silent, refuse, or come back late or in the wrong mode. Pure: no I/O and
// no lock (the board's state lock covers it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BoardSim.h"
#include "ChunkCipher.h"

namespace boardsim {

enum class Reboot { None, Application, BootLoader };


class BootLoader {
public:
    // The flash holds a valid application of config.firmware whose bytes
    // nobody knows (length 0).
    explicit BootLoader(const BoardConfig& config);

    // BOOT with this word, in the mode the board runs: the reply status and,
    // when it is 0, where the board goes (after the reply and the delay).
    int32_t Boot(uint32_t word, bool inBootLoader, Reboot* reboot);
    // PROG `block` with its 256 data bytes, for a board of this model and
    // PCB revision. The reply's status and reason text, or false when the
    // board stays silent.
    bool Prog(int32_t block, const uint8_t* data, int deviceType, int pcbRevision,
              int32_t* status, std::string* reason);

    // At the come-back: the mode the board starts in, for a reboot towards
    // `requested` (a wrong-mode fault turns it round once).
    bool ComesBackInBootLoader(Reboot requested);
    // Milliseconds the board stays away: the delay, plus a late fault once.
    int TakeComeBackDelayMs();

    bool ApplicationValid() const { return appValid_; }
    const Version3& ApplicationVersion() const { return appVersion_; }

    void SetBootDelayMs(int ms) { bootDelayMs_ = ms; }
    int BootDelayMs() const { return bootDelayMs_; }
    // Faults, each spent once it struck (kNoBlock, 0, false: none): silence
    // from PROG block k (0..N) until the next key header or BOOT; block k's
    // chunk (or, for 0, the image header) taken as corrupt; the next n BOOTs
    // refused; the next come-back ms late; the next come-back in the other
    // mode.
    void SetSilentFromBlock(int block) { silentFrom_ = block; }
    void SetCorruptBlock(int block) { corruptBlock_ = block; }
    void SetBootRefusals(int count) { bootRefusals_ = count; }
    void SetLateOnceMs(int ms) { lateOnceMs_ = ms; }
    void SetWrongModeOnce(bool on) { wrongModeOnce_ = on; }
    void ClearFaults();
    BootLoaderFaults Faults() const;

    // The transfer and the flash, for the control channel and tests.
    int BlocksAccepted() const { return accepted_; }
    int TransferBlockCount() const { return blockCount_; }
    bool KeyHeaderAccepted() const { return keyed_; }
    const std::vector<uint8_t>& Flash() const { return flash_; }

private:
    bool Refuse(int32_t code, std::string text, int32_t* status, std::string* reason);
    bool KeyHeader(const uint8_t* data, int32_t* status, std::string* reason);
    bool ImageHeader(const uint8_t* data, int deviceType, int pcbRevision, int32_t* status,
                     std::string* reason);
    bool Block(int32_t block, const uint8_t* data, int32_t* status, std::string* reason);
    void ResetTransfer();

    // The flash and what it holds.
    std::vector<uint8_t> flash_;
    bool appValid_ = true;
    Version3 appVersion_;

    // The transfer since the last key header.
    bool keyed_ = false;
    std::unique_ptr<CbcChain> key1_, key2_, board_;
    int32_t nextBlock_ = 0;
    int blockCount_ = 0;
    int accepted_ = 0;
    uint32_t payloadCrc_ = 0;
    Version3 imageVersion_;
    bool silenced_ = false;

    int bootDelayMs_ = 1000;
    int silentFrom_ = kNoBlock;
    int corruptBlock_ = kNoBlock;
    int bootRefusals_ = 0;
    int lateOnceMs_ = 0;
    bool wrongModeOnce_ = false;
};

} // namespace boardsim
