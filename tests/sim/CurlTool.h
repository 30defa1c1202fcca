#pragma once

#include <map>
#include <string>
#include <vector>

namespace vtest {

// One run of the curl command-line tool, as an outside client of the simulator would be.
struct CurlResult {
    int exitCode = -1;  // curl's own code: 0 answered, 60 certificate not trusted, 7 refused...
    int status = 0;
    std::multimap<std::string, std::string> headers;  // names lower case
    std::string body;

    std::string header(const std::string& lowerName) const;
};

// Runs `curl <args>` without a shell, ignoring any curlrc and proxy settings, with a 20 s limit.
CurlResult runCurl(const std::vector<std::string>& args);

}  // namespace vtest
