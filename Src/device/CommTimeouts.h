// The check of the communication timeouts the board is configured with:
// the bump timeout must be 20..100 ms, the packet timeout 100..2000 ms, and
// the bump timeout below the packet timeout.
#pragma once

struct CommTimeouts {
    int bumpMs = 50;
    int packetMs = 1000;
};

constexpr CommTimeouts kDefaultCommTimeouts{50, 1000};

// Logs and returns whether the timeouts are valid.
bool ValidateCommTimeouts(const CommTimeouts& timeouts);

// Checks the settings; valid ones are copied to `configured`. Invalid ones
// are offered to the user for repair (a box on the GUI thread for
// `instance`): a repair puts the defaults into `settings`. Returns true when
// the timeouts are left invalid, so the machine must not be enabled.
bool CheckCommTimeouts(int instance, CommTimeouts& settings, CommTimeouts& configured);
