#pragma once
// The local-notifications package as the app uses it: one channel, notifications created,
// scheduled, dismissed and cancelled by id, and the delivered and expired reports.
//
// Threads: main thread only; the reports come on the main thread, in a frame.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sdk {

enum class NotificationStyle { None, Popup, Banner };
enum class NotificationPrivacy { Secret, Private, Public };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  bool showsBadge = true;
  bool showsLights = false;
  bool vibrates = true;
  bool highPriority = false;
  NotificationStyle style = NotificationStyle::Popup;
  NotificationPrivacy privacy = NotificationPrivacy::Public;
  std::vector<long> vibrationPattern;  // milliseconds; empty: none
};

struct LocalNotification {
  int id = 0;  // given by the manager when scheduled
  std::string channelId;
  std::string title;
  std::string subtitle;
  std::string body;
  std::string smallIcon;
  std::string largeIcon;
  std::chrono::system_clock::time_point deliveryTime;
};

class ILocalNotifications {
 public:
  virtual ~ILocalNotifications() = default;
  virtual void Initialize(const std::vector<NotificationChannel>& channels) = 0;
  virtual LocalNotification CreateNotification() = 0;
  // Returns the notification's id.
  virtual int ScheduleNotification(const LocalNotification& notification) = 0;
  virtual void DismissNotification(int notificationId) = 0;
  virtual void DismissAllNotifications() = 0;
  virtual void CancelNotification(int notificationId) = 0;
  virtual void CancelAllNotifications() = 0;
  virtual void SetDeliveredHandler(std::function<void(const LocalNotification&)> handler) = 0;
  virtual void SetExpiredHandler(std::function<void(const LocalNotification&)> handler) = 0;
};

}  // namespace sdk
