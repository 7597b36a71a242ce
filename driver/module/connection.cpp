/*
 * Keeps one client for the whole module and hands it out under a mutex. A live connection is
 * reused, after another try at the closes that got no answer; otherwise a new one is made, and the
 * open handles are reopened on it before the caller sees it.
 */
#include "driver/module/connection.h"

#include <mutex>
#include <vector>

#include "driver/module/open_handles.h"
#include "platform/user/user.h"
#include "platform/wow32/wow32.h"

namespace tarndrv {
namespace {

std::mutex g_mutex;
std::unique_ptr<tarn::cardclient::CardClient> g_client;
std::vector<std::uint32_t> g_unclosed;  // on the current connection

// Registered records become window messages, posted to the window the record names.
void PostNotification(const tarn::proto::NotifyFrame& f) {
  PostMessageA(WOWHandle32(f.window16), f.message, f.wParam, static_cast<LPARAM>(f.lParam));
}

void CloseUnclosed(tarn::cardclient::CardClient& client) {
  while (!g_unclosed.empty() && client.answering()) {
    // Silence keeps this id and the rest for the next Service call; an answer, even a refusal,
    // drops it.
    if (client.Close(g_unclosed.back()) == tarn::cardclient::kNoAnswer) return;
    g_unclosed.pop_back();
  }
}

}  // namespace

tarn::cardclient::CardClient* Service(std::string* error) {
  std::lock_guard lock(g_mutex);
  if (g_client && g_client->connected()) {
    CloseUnclosed(*g_client);
    return g_client.get();
  }
  g_unclosed.clear();  // they went with the service
  tarn::cardclient::ConnectOptions options;
  options.replyTime = kReplyTime;
  g_client = tarn::cardclient::CardClient::Connect(options, error);
  if (g_client) {
    g_client->SetNotifyHandler(PostNotification);
    // Runs with g_mutex held, so nothing it calls may call Service or CloseLater.
    ReopenAll(*g_client);
  }
  return g_client.get();
}

void CloseLater(std::uint32_t id) {
  std::lock_guard lock(g_mutex);
  g_unclosed.push_back(id);
}

}  // namespace tarndrv
