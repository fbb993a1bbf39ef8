/*
 * Counts frames down, resetting the count before each throw because the throw leaves the method.
 */
#include "app/debug/crashlytics_tester.h"

void CrashlyticsTester::update() {
  --counter_;
  if (counter_ < 0) {
    counter_ = Interval;
    throw CrashlyticsTestException(Message);
  }
}
