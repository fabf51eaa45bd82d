// The queue of capture blocks: the device fills them in queue order; between
// head and current lie the completed blocks waiting for the client.
#pragma once

#include "capture/WaveIn.h"

#include <cstdint>
#include <memory>

namespace tarnwick {

struct CaptureBlock {
    std::unique_ptr<char[]> data;
    uint32_t size = 0;
    WaveHeader header;
    CaptureBlock* next = nullptr;
};

class CBlocksLine {
public:
    CBlocksLine() = default;
    virtual ~CBlocksLine();
    CBlocksLine(const CBlocksLine&) = delete;
    CBlocksLine& operator=(const CBlocksLine&) = delete;

    // A zero-filled block of bytes at the tail; bytes < 1 adds nothing.
    bool AddBlock(int64_t bytes);
    bool RemoveHead();
    void PrepareTail();

    CaptureBlock* head = nullptr;
    CaptureBlock* tail = nullptr;
    CaptureBlock* current = nullptr;
};

} // namespace tarnwick
