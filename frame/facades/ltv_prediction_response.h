#pragma once
// The lifetime-value prediction service's answer: the predicted value, the conversion value
// to report, the user's segment and the model that made the prediction. A key missing from
// the answer keeps its default.
#include <string>

struct LtvPredictionResponse {
  float predictedLtv = 0.f;
  int conversionValue = 0;
  std::string segment;
  std::string modelVersion;
};
