/*
 * Allocates and releases fixed 16-bit blocks so that address_ and data_ are either both set or
 * both zero, which lets the destructor go by data_ alone.
 */
#include "manager/driverlink/wow32.h"

Block16::Block16(DWORD size) {
  address_ = WOWGlobalAllocLock16(GMEM_ZEROINIT, size, nullptr);
  if (address_ == 0) return;
  data_ = static_cast<BYTE*>(WOWGetVDMPointerFix(address_, size, 1));
  if (data_ == nullptr) {
    WOWGlobalUnlockFree16(address_);
    address_ = 0;
  }
}

Block16::~Block16() {
  if (data_ != nullptr) FreeBlock16(address_);
}

DWORD Block16::Abandon() {
  const DWORD address = address_;
  // With data_ cleared, the destructor leaves the block alone.
  data_ = nullptr;
  address_ = 0;
  return address;
}

void FreeBlock16(DWORD address) {
  WOWGetVDMPointerUnfix(address);
  WOWGlobalUnlockFree16(address);
}
