// UIValueRange: the numeric range the slider and the spinner share: minimum,
// maximum, small and big steps, their block keys, and the limits their
// setters and steps keep. A range whose maximum is below its minimum limits
// to the minimum.
#pragma once

#include <algorithm>
#include <ostream>
#include <string>

#include "ui/UIFileText.h"

struct UIValueRange {
    float minValue = 0.0f;
    float maxValue = 100.0f;
    float smallStep = 1.0f;
    float bigStep = 5.0f;

    float Limit(float v) const { return std::clamp(v, minValue, std::max(minValue, maxValue)); }
    float Step(bool big) const { return big ? bigStep : smallStep; }
    // The minimum, never above the maximum; the value raised to it.
    void SetMin(float v, float& value)
    {
        minValue = v < maxValue ? v : maxValue;
        value = std::max(value, minValue);
    }
    // The maximum, or the minimum + 1 when not above it; the value lowered.
    void SetMax(float v, float& value)
    {
        maxValue = v > minValue ? v : minValue + 1.0f;
        value = std::min(value, maxValue);
    }
    // "$min", "$max", "$init" (into initial), "$small" and "$big".
    bool ReadKey(const std::string& key, UIFileReader& in, float& initial)
    {
        if (key == "$min")
            minValue = in.Float();
        else if (key == "$max")
            maxValue = in.Float();
        else if (key == "$init")
            initial = in.Float();
        else if (key == "$small")
            smallStep = in.Float();
        else if (key == "$big")
            bigStep = in.Float();
        else
            return false;
        return true;
    }
    void Write(std::ostream& out, float value) const
    {
        UIKey(out, "$min") << UIFloatText(minValue) << kUIEol;
        UIKey(out, "$max") << UIFloatText(maxValue) << kUIEol;
        UIKey(out, "$init") << UIFloatText(value) << kUIEol;
        UIKey(out, "$small") << UIFloatText(smallStep) << kUIEol;
        UIKey(out, "$big") << UIFloatText(bigStep) << kUIEol;
    }
};
