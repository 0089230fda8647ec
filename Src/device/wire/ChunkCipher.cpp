#include "ChunkCipher.h"

#include <openssl/evp.h>

struct CbcChain::Context {
    EVP_CIPHER_CTX* ctx = nullptr;
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

CbcChain::CbcChain(Direction direction, const uint8_t* key, const uint8_t* iv)
    : ctx_(new Context), direction_(direction) {
    ctx_->ctx = EVP_CIPHER_CTX_new();
    if (ctx_->ctx == nullptr)
        return;
    const int ok = EVP_CipherInit_ex(ctx_->ctx, EVP_aes_256_cbc(), nullptr, key, iv,
                                     direction == Encrypt ? 1 : 0);
    if (ok != 1 || EVP_CIPHER_CTX_set_padding(ctx_->ctx, 0) != 1) {
        EVP_CIPHER_CTX_free(ctx_->ctx);
        ctx_->ctx = nullptr;
    }
}

CbcChain::~CbcChain() = default;

bool CbcChain::Apply(uint8_t* data, size_t len) {
    if (ctx_->ctx == nullptr || len % kBlock != 0 || len > 0x7FFFFFF0u)
        return false;
    // Without padding the library works block by block and keeps the
    // chaining value for the next call; in place is allowed for CBC.
    int out = 0;
    if (EVP_CipherUpdate(ctx_->ctx, data, &out, data, int(len)) != 1)
        return false;
    return size_t(out) == len;
}
