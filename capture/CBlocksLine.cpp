// Capture blocks, allocated and freed one by one as they pass.
#include "capture/CBlocksLine.h"

#include <new>

namespace tarnwick {

// Keeps a singly linked queue that owns its blocks: AddBlock appends at the tail, RemoveHead frees
// from the front, and PrepareTail points the newest block's header at its buffer. The destructor
// drains the queue through RemoveHead.
CBlocksLine::~CBlocksLine()
{
    while (head)
        RemoveHead();
}

bool CBlocksLine::AddBlock(int64_t bytes)
{
    if (bytes < 1)
        return true;
    if (bytes > 0x7FFFFFFF)
        return false;
    auto block = std::unique_ptr<CaptureBlock>(new (std::nothrow) CaptureBlock);
    if (!block)
        return false;
    block->data.reset(new (std::nothrow) char[static_cast<size_t>(bytes)]());
    if (!block->data)
        return false;
    block->size = static_cast<uint32_t>(bytes);
    // The raw list takes ownership only after both allocations have succeeded, so a failed call
    // leaves the queue unchanged.
    CaptureBlock* added = block.release();
    if (!head) {
        head = current = added;
    } else {
        tail->next = added;
    }
    tail = added;
    return true;
}

bool CBlocksLine::RemoveHead()
{
    if (!head)
        return true;
    CaptureBlock* old = head;
    head = old->next;
    // Moves current off the block about to be freed, so it can't dangle.
    if (current == old)
        current = head;
    delete old;
    if (!head)
        tail = current = nullptr;
    return true;
}

void CBlocksLine::PrepareTail()
{
    if (!tail)
        return;
    WaveHeader& h = tail->header;
    h.data = tail->data.get();
    h.bufferLength = tail->size;
    h.bytesRecorded = 0;
    h.user = 0;
    h.flags = 0;
    h.loops = 0;
    h.next = nullptr;
    h.reserved = 0;
}

} // namespace tarnwick
