/*
 * Sends the driver's private messages over control handles and reduces the wave API's result to
 * true or false. The metering, routing and devnode wrappers pass through SendOut or SendIn, which
 * fix the direction, into SendControlMessage, which picks the matching wave call.
 */
#include "manager/driverlink/DriverMessages.h"

bool SendControlMessage(ControlDirection direction, ControlHandle handle, UINT message, DWORD param1) {
  // The direction must be the one the handle was opened with; the handle value itself does not
  // tell input from output.
  const MMRESULT result = direction == ControlDirection::In ? waveInMessage(handle, message, param1, 0)
                                                            : waveOutMessage(handle, message, param1, 0);
  return result == MMSYSERR_NOERROR;
}

namespace {

bool SendOut(ControlHandle handle, UINT message, DWORD param1) {
  return SendControlMessage(ControlDirection::Out, handle, message, param1);
}

bool SendIn(ControlHandle handle, UINT message, DWORD param1) {
  return SendControlMessage(ControlDirection::In, handle, message, param1);
}

}  // namespace

bool OutMeterStart(ControlHandle handle) { return SendOut(handle, DM_OUT_METER_START, 0); }
bool OutMeterStop(ControlHandle handle) { return SendOut(handle, DM_OUT_METER_STOP, 0); }
bool OutMeterRead(ControlHandle handle, DWORD meterBufferAddress) {
  return SendOut(handle, DM_OUT_METER_READ, meterBufferAddress);
}
bool OutGetRoute(ControlHandle handle, DWORD replyBufferAddress) {
  return SendOut(handle, DM_OUT_GET_ROUTE, replyBufferAddress);
}
// The route travels by value in the message parameter, whereas OutGetRoute passes the address of a
// buffer for the reply.
bool OutSetRoute(ControlHandle handle, const DWORD& route) { return SendOut(handle, DM_OUT_SET_ROUTE, route); }
bool OutGetDevnode(ControlHandle handle, DWORD blockAddress) {
  return SendOut(handle, DM_OUT_GET_DEVNODE, blockAddress);
}
bool InMeterStart(ControlHandle handle) { return SendIn(handle, DM_IN_METER_START, 0); }
bool InMeterStop(ControlHandle handle) { return SendIn(handle, DM_IN_METER_STOP, 0); }
bool InMeterRead(ControlHandle handle, DWORD meterBufferAddress) {
  return SendIn(handle, DM_IN_METER_READ, meterBufferAddress);
}
