#include "driver/module/connection.h"

#include <mutex>

#include "platform/user/user.h"
#include "platform/wow32/wow32.h"

namespace tarndrv {
namespace {

std::mutex g_mutex;
std::unique_ptr<tarn::cardclient::CardClient> g_client;

// Registered records become window messages, posted to the window the record names.
void PostNotification(const tarn::proto::NotifyFrame& f) {
  PostMessageA(WOWHandle32(f.window16), f.message, f.wParam, static_cast<LPARAM>(f.lParam));
}

}  // namespace

tarn::cardclient::CardClient* Service() {
  std::lock_guard lock(g_mutex);
  if (g_client && g_client->connected()) return g_client.get();
  g_client = tarn::cardclient::CardClient::Connect();
  if (g_client) g_client->SetNotifyHandler(PostNotification);
  return g_client.get();
}

}  // namespace tarndrv
