// Reading, setting, metering and notification requests of the mixer windows on ControlHandles,
// with the 16-bit blocks each window keeps for the driver's replies.
#pragma once
#include "manager/driverlink/wow32.h"
#include "manager/mixer/MixerMessages.h"

using ReplyBlock = RecordBlock16<ReplyBuffer>;
using MeterBlock = RecordBlock16<MeterBuffer>;
using NotifyRecords = RecordBlock16<NotifyBlock>;

// Sends a set message with the pair's two words by value; its result is not looked at.
void SetStereo(ControlHandle handle, UINT message, WORD left, WORD right);
// Sends a get message into reply; only when it succeeded do left and right receive the words.
bool ReadStereo(ControlHandle handle, UINT message, const ReplyBlock& reply, WORD& left, WORD& right);
// Before the first complete read of all mutes: left not muted, right muted, until a reply comes.
void PresetMuteReply(const ReplyBlock& reply);

// DM_OUT_GET_ROUTE into reply; only on success route receives the pair's MonitorRoute value.
bool ReadRoute(ControlHandle handle, const ReplyBlock& reply, DWORD& route);
void SetRoute(ControlHandle handle, DWORD route);

// The read message of the handle's direction into meter; only on success the peaks are taken.
bool ReadPeaks(ControlDirection direction, ControlHandle handle, const MeterBlock& meter, DWORD& left, DWORD& right);

// The 16:16 address of the record of (card, pair).
DWORD NotifyRecordAddress(const NotifyRecords& block, int card, int pair);
// Fills the record of (card, pair) for the kind and registers it: input state on the monitored
// input pair's input handle, the output kinds on the pair's output handle. From then on the
// driver posts the kind's message to window with lParam postParam.
void RegisterNotify(ControlHandle handle, const NotifyRecords& block, int card, int pair, WORD kind, HWND window,
                    DWORD postParam);
// Ends the posting of a record registered (or never registered) with RegisterNotify.
void UnregisterNotify(ControlHandle handle, const NotifyRecords& block, int card, int pair, WORD kind);
// The message the driver posts for a kind of change.
UINT NotifyMessageOf(WORD kind);
