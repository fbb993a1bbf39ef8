#include "frame/app/time_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

TimeService::TimeService(std::shared_ptr<ITimeProvider> timeProvider) : timeProvider_(std::move(timeProvider)) {
  if (!timeProvider_) throw std::invalid_argument("TimeService needs a time provider");
}

std::string TimeService::GetReadableTimeSpan(DateTime startDate, DateTime endDate) const {
  const TimeSpan span = endDate - startDate;
  if (span.TotalDays() >= 1) return fmt::format("{}{} {}{}", span.Days(), D, span.Hours(), H);
  if (span.TotalHours() >= 1) return fmt::format("{}{} {}{}", span.Ticks / TimeSpan::TicksPerHour, H, span.Minutes(), M);
  if (span.TotalMinutes() >= 1) return fmt::format("{}{} {}{}", span.Ticks / TimeSpan::TicksPerMinute, M, span.Seconds(), S);
  return fmt::format("{}{}", std::max<int64_t>(span.Seconds(), 0), S);
}
