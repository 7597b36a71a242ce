/*
 * Wraps the driver's control messages: values go out as two packed words, and replies come back in
 * blocks that the caller owns and whose address() is sent along. Out parameters are written only
 * after a successful send, so a failed read leaves the caller's values as they were. For
 * notifications a record picked by card and pair is filled in place and its address registered;
 * removal must name the same block, card, pair and kind of direction.
 */
#include "manager/mixer/MixerRequests.h"

#include <string>

#include "forms/sysutils.h"
#include "manager/mixer/MixerValues.h"
#include "platform/wow32/wow32.h"

void SetStereo(ControlHandle handle, UINT message, WORD left, WORD right) {
  SendControlMessage(DirectionOf(message), handle, message, MakeStereo(left, right));
}

bool ReadStereo(ControlHandle handle, UINT message, const ReplyBlock& reply, WORD& left, WORD& right) {
  if (!SendControlMessage(DirectionOf(message), handle, message, reply.address())) return false;
  left = reply->Left;
  right = reply->Right;
  return true;
}

void PresetMuteReply(const ReplyBlock& reply) {
  if (!reply.valid()) return;
  reply->Left = MuteWord(false);
  reply->Right = MuteWord(true);
}

bool ReadRoute(ControlHandle handle, const ReplyBlock& reply, DWORD& route) {
  if (!OutGetRoute(handle, reply.address())) return false;
  route = MakeStereo(reply->Left, reply->Right);
  return true;
}

void SetRoute(ControlHandle handle, DWORD route) { OutSetRoute(handle, route); }

bool ReadPeaks(ControlDirection direction, ControlHandle handle, const MeterBlock& meter, DWORD& left, DWORD& right) {
  const bool read = direction == ControlDirection::In ? InMeterRead(handle, meter.address())
                                                      : OutMeterRead(handle, meter.address());
  if (!read) return false;
  left = meter->Left;
  right = meter->Right;
  return true;
}

UINT NotifyMessageOf(WORD kind) {
  switch (kind) {
    case NOTIFY_INPUT_STATE: return WM_INPUT_STATE;
    case NOTIFY_OUT_LEVEL: return WM_OUT_LEVEL_CHANGED;
    case NOTIFY_OUT_MUTE: return WM_OUT_MUTE_CHANGED;
    case NOTIFY_ROUTE: return WM_OUT_ROUTE_CHANGED;
    // WM_NULL is the message that does nothing, so an unknown kind maps to no change.
    default: return WM_NULL;
  }
}

namespace {

// Throws rather than yield an offset outside the pair's card or the block. Card 1, pair 2 gives 1
// * 4 + 2 = 6, the seventh record.
int RecordIndex(int card, int pair) {
  if (card < 0 || card >= kMaxCards || pair < 0 || pair >= kPairsPerCard) {
    throw Exception("no notification record for card " + std::to_string(card) + ", pair " + std::to_string(pair));
  }
  return card * kPairsPerCard + pair;
}

}  // namespace

DWORD NotifyRecordAddress(const NotifyRecords& block, int card, int pair) {
  return block.address() + static_cast<DWORD>(sizeof(NotifyRecord) * RecordIndex(card, pair));
}

void RegisterNotify(ControlHandle handle, const NotifyRecords& block, int card, int pair, WORD kind, HWND window,
                    DWORD postParam) {
  if (!block.valid()) return;
  // The index does not depend on kind, so a second kind for the same pair overwrites the first;
  // kinds that run side by side need separate blocks.
  NotifyRecord& record = block->Records[RecordIndex(card, pair)];
  record.EventMask = kind;
  record.PostParam = postParam;
  record.MessageId = static_cast<WORD>(NotifyMessageOf(kind));
  record.Window16 = WOWHandle16(window);
  const UINT add = kind == NOTIFY_INPUT_STATE ? DM_IN_NOTIFY_ADD : DM_OUT_NOTIFY_ADD;
  // Sent last, because the record must be complete once the driver can post from it.
  SendControlMessage(DirectionOf(add), handle, add, NotifyRecordAddress(block, card, pair));
}

void UnregisterNotify(ControlHandle handle, const NotifyRecords& block, int card, int pair, WORD kind) {
  const UINT remove = kind == NOTIFY_INPUT_STATE ? DM_IN_NOTIFY_REMOVE : DM_OUT_NOTIFY_REMOVE;
  SendControlMessage(DirectionOf(remove), handle, remove, NotifyRecordAddress(block, card, pair));
}
