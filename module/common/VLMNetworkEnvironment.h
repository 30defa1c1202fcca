#pragma once

// Which web service the application talks to: 1 production, 0 test. Fixed by the build.
enum VLMEnvironment : long {
    VLMEnvironmentTest = 0,
    VLMEnvironmentProduction = 1,
};

class VLMNetworkEnvironment {
public:
    static long current();
};
