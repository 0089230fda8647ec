// The check of the communication timeouts the board is configured with:
// the bump timeout must be 20..100 ms, the packet timeout 100..2000 ms, and
// the bump timeout below the packet timeout. The device layer only checks;
// asking the user to repair them is the controller's.
#pragma once

struct CommTimeouts {
    int bumpMs = 50;
    int packetMs = 1000;
};

constexpr CommTimeouts kDefaultCommTimeouts{50, 1000};

// Logs and returns whether the timeouts are valid.
bool ValidateCommTimeouts(const CommTimeouts& timeouts);
