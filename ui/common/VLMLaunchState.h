#pragma once

// What the screens read of the application delegate, which lives above them: whether the application
// was launched in the background.
class VLMLaunchState {
public:
    virtual ~VLMLaunchState() = default;
    virtual bool launchedFromBackground() const = 0;
};

// The answer of the shared application's delegate; false when it gives none.
bool applicationLaunchedFromBackground();
