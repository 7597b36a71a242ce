// 16-bit global memory blocks as the manager hands them to the driver: allocated zero-filled,
// locked and fixed, known by their 16:16 address, released in the reverse way.
#pragma once
#include "platform/wow32/wow32.h"
#include "platform/wintypes.h"

class Block16 {
 public:
  // Allocates size bytes; valid() tells whether both the allocation and the fix succeeded.
  explicit Block16(DWORD size);
  ~Block16();
  Block16(const Block16&) = delete;
  Block16& operator=(const Block16&) = delete;

  bool valid() const { return data_ != nullptr; }
  DWORD address() const { return address_; }
  BYTE* data() const { return data_; }

  // Gives the block up without freeing it, for when another process may still write it; the
  // caller frees it later with FreeBlock16.
  DWORD Abandon();

 private:
  DWORD address_ = 0;
  BYTE* data_ = nullptr;
};

// Unfixes and frees a block by its 16:16 address.
void FreeBlock16(DWORD address);

// A block laid out as one driver record.
template <class Record>
class RecordBlock16 : public Block16 {
 public:
  RecordBlock16() : Block16(sizeof(Record)) {}
  Record* get() const { return reinterpret_cast<Record*>(data()); }
  Record* operator->() const { return get(); }
};
