#pragma once
// A received push message: its id and its data entries (text keys to text values), as the
// messaging SDK hands it over. Held by the App component FirebaseMessagingMessage.
#include <map>
#include <string>

class PushMessage {
 public:
  std::string MessageId;
  std::map<std::string, std::string> Data;
};
