/*
 * Forwards time queries to a required provider and formats the span between two dates as its one
 * or two largest units.
 */
#include "frame/app/time_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

TimeService::TimeService(std::shared_ptr<ITimeProvider> timeProvider) : timeProvider_(std::move(timeProvider)) {
  if (!timeProvider_) throw std::invalid_argument("TimeService needs a time provider");
}

std::string TimeService::GetReadableTimeSpan(DateTime startDate, DateTime endDate) const {
  using namespace std::chrono;
  // Whole units truncate towards zero; the rules below only reach a unit once it is >= 1.
  const auto span = endDate - startDate;
  const int64_t days = duration_cast<duration<int64_t, std::ratio<86400>>>(span).count();
  const int64_t hours = duration_cast<std::chrono::hours>(span).count();
  const int64_t minutes = duration_cast<std::chrono::minutes>(span).count();
  const int64_t seconds = duration_cast<std::chrono::seconds>(span).count();
  // Each total covers the whole span, so the remainder gives the second unit: 2 days 5 h 59 min
  // has 53 hours, 53 % 24 = 5, and reads "2d 5h".
  if (days >= 1) return fmt::format("{}{} {}{}", days, D, hours % 24, H);
  if (hours >= 1) return fmt::format("{}{} {}{}", hours, H, minutes % 60, M);
  if (minutes >= 1) return fmt::format("{}{} {}{}", minutes, M, seconds % 60, S);
  // For -90 s the remainder is -30, which the clamp turns into 0.
  return fmt::format("{}{}", std::max<int64_t>(seconds % 60, 0), S);
}
