/*
 * Answers the account endpoints from memory and gives tests setters and getters for the same
 * state. Login happens in two steps: login() checks the credentials and settles the main client,
 * then startSession() records who is signed in. The endpoints registered through route() find that
 * account again and run their handler under mutex_. Methods ending in "Locked", and the private
 * handlers, expect the caller to hold that mutex, while the public methods take it themselves.
 * Account references stay valid after the map grows, since std::map does not move its nodes.
 */
#include "tools/sim/AccountService.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/net/Url.h"
#include "platform/text/AsciiText.h"
#include "tools/sim/DemoCalendar.h"
#include "tools/sim/WebService.h"

namespace sim {
namespace {

// The shape of each refusal here: a JSON object whose "message" holds the text, sent with the
// given HTTP status.
Response error(const std::string& message, int status) {
    return webServiceJson(plat::Json{{"message", message}}, status);
}

// Dotted versions compared part by part as numbers ("1.10" is newer than "1.9").
int compareVersions(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string x, y;
    // Runs until both strings are used up. A part one side lacks counts as 0, so "1.2" equals
    // "1.2.0", and a part that does not start with a number also reads as 0.
    while (true) {
        const bool hasX = static_cast<bool>(std::getline(left, x, '.'));
        const bool hasY = static_cast<bool>(std::getline(right, y, '.'));
        if (!hasX && !hasY) return 0;
        const long nx = hasX ? std::strtol(x.c_str(), nullptr, 10) : 0;
        const long ny = hasY ? std::strtol(y.c_str(), nullptr, 10) : 0;
        if (nx != ny) return nx < ny ? -1 : 1;
    }
}

// The value of `key` in a header's "; key=value" parameters, quotes removed.
std::string headerParameter(const std::string& header, const std::string& key) {
    std::size_t at = 0;
    // The search runs on a lowercase copy, so `key` must be passed in lowercase. Lowercasing ASCII
    // keeps the length, so the positions found also fit the original header, from which the value
    // is cut with its case intact.
    while ((at = plat::asciiLowercase(header).find(key + "=", at)) != std::string::npos) {
        // A match counts only at the start of a parameter. In `form-data; filename="a.png";
        // name="image"`, looking for "name" first hits the end of "filename", where the character
        // before is "e", so the search goes on to the real one.
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
            std::size_t start = at + key.size() + 1;
            if (start < header.size() && header[start] == '"') {
                // Without a closing quote the value runs to the end of the header.
                std::size_t end = header.find('"', start + 1);
                return header.substr(start + 1,
                                     end == std::string::npos ? std::string::npos : end - start - 1);
            }
            std::size_t end = header.find(';', start);
            return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // Moves past the rejected match; without this the same position would be found forever.
        at += key.size();
    }
    return {};
}

// The device id of "api/account/devices/<id>[/tail]", percent-decoded.
std::string deviceIdOf(const std::string& path) {
    // Request paths carry a leading slash, although the routes are registered without one.
    const std::string prefix = "/api/account/devices/";
    if (path.rfind(prefix, 0) != 0) return {};
    std::string rest = path.substr(prefix.size());
    std::size_t slash = rest.find('/');
    // Cut first and decoded afterwards, so a slash encoded as %2F inside an id does not end it.
    // For "/api/account/devices/tv%201/name" the rest is "tv%201/name" and the id "tv 1"; with no
    // tail, the whole rest is the id.
    return plat::Url::decodePercent(rest.substr(0, slash));
}

}  // namespace

// Walks the body from delimiter to delimiter and cuts out what lies between. A malformed or
// truncated part ends the walk, and the parts completed before it are still returned.
std::vector<FormPart> parseMultipart(const Request& request) {
    std::vector<FormPart> parts;
    const std::string type = request.header("Content-Type");
    if (plat::asciiLowercase(type).rfind("multipart/form-data", 0) != 0) return parts;
    const std::string boundary = headerParameter(type, "boundary");
    if (boundary.empty()) return parts;
    const std::string delimiter = "--" + boundary;
    const std::string& body = request.body;
    std::size_t at = body.find(delimiter);
    // At the top of each round `at` is the start of a delimiter.
    while (at != std::string::npos) {
        at += delimiter.size();
        if (body.compare(at, 2, "--") == 0) break;  // the closing delimiter
        if (body.compare(at, 2, "\r\n") != 0) break;
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        if (headersEnd == std::string::npos) break;
        // The line break before a delimiter belongs to the delimiter, so it is searched for as one
        // string and stays out of the data. Starting right after the blank line also finds the end
        // of a part with no data.
        const std::size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
        if (next == std::string::npos) break;
        FormPart part;
        std::istringstream headers(body.substr(at, headersEnd - at));
        std::string line;
        while (std::getline(headers, line)) {
            // getline splits at the line feed only, so the carriage return of the CRLF has to be
            // taken off here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            const std::string name = plat::asciiLowercase(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            // A value of nothing but spaces becomes empty: find_first_not_of then gives npos, and
            // erase removes everything.
            value.erase(0, value.find_first_not_of(' '));
            if (name == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.fileName = headerParameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.substr(headersEnd + 4, next - headersEnd - 4);
        parts.push_back(std::move(part));
        // Steps over the CRLF, so that `at` is again on the delimiter itself.
        at = next + 2;
    }
    return parts;
}

AccountService::AccountService(WebService& service) : service_(service) {}

// Wraps a handler with the lock and the session check. The mutex stays held while the handler
// runs, which keeps `account` stable, but it is not recursive: a handler that called one of the
// public, locking methods would deadlock.
void AccountService::route(const std::string& method, const std::string& path,
                           std::function<Response(const Request&, Account&)> handler) {
    service_.serve(method, path, [this, handler = std::move(handler)](const Request& request) {
        std::lock_guard lock(mutex_);
        Account* account = sessionAccountLocked(request);
        if (!account) return error("请先登录", 401);
        return handler(request, *account);
    });
}

void AccountService::installEndpoints() {
    // Registered without route(), so a logout with no session gets an empty object instead of a
    // 401.
    service_.serve("GET", "api/account/logout", [this](const Request& request) {
        {
            std::lock_guard lock(mutex_);
            // The names are cleared only for a request that carries the session, so another
            // client's logout leaves the current one signed in.
            if (sessionAccountLocked(request)) {
                sessionUser_.clear();
                sessionClient_.clear();
            }
        }
        Response r = webServiceJson(plat::Json::object());
        // Asked separately from the account above, as the web service may hold a session while
        // sessionUser_ is empty. Max-Age=0 makes the client drop its cookie at once.
        if (service_.hasSession(request)) {
            service_.endSession();
            r.headers.emplace("Set-Cookie", std::string(WebService::kSessionCookieName) +
                                                "=; Max-Age=0; Secure; HttpOnly; Path=/");
        }
        return r;
    });
    service_.serve("POST", "api/account/getPassword", [this](const Request& request) {
        auto phone = request.formValue("userName");
        if (!phone || phone->empty()) return error("手机号码不能为空", 400);
        // Nothing is sent; the number is only noted, for passwordRequests() to return.
        std::lock_guard lock(mutex_);
        passwordRequests_.push_back(*phone);
        return webServiceJson({{"code", "0"}, {"message", "ok"}});
    });

    route("GET", "api/account/devices",
          [this](const Request&, Account& account) { return devicesList(account); });
    route("DELETE", "api/account/devices/*",
          [this](const Request& r, Account& account) { return deleteDevice(r, account); });
    // One wildcard route serves two changes, told apart by the end of the path:
    // ".../dev-2-a1b2c3/name" sets the name, and other paths set the status.
    route("PUT", "api/account/devices/*", [this](const Request& r, Account& account) {
        const bool name = r.path.size() > 5 && r.path.compare(r.path.size() - 5, 5, "/name") == 0;
        return changeDevice(r, account, name ? "name" : "status");
    });
    route("POST", "api/account/devices/master/request",
          [this](const Request&, Account& account) { return requestMain(account); });
    route("POST", "api/account/devices/master/change",
          [this](const Request& r, Account& account) { return changeMain(r, account); });
    route("POST", "api/account/devices/master/token", [](const Request& r, Account& account) {
        // A request without the field stores nullopt, which drops the token kept before.
        account.masterToken = r.formValue("token");
        return webServiceJson(plat::Json::object());
    });
    route("POST", "api/account/devices/last/token", [](const Request& r, Account& account) {
        if (r.formValue("deviceOs").value_or("") != "iOS") return error("deviceOs missing", 400);
        account.lastToken = r.formValue("token");
        return webServiceJson(plat::Json::object());
    });
    route("GET", "api/account",
          [](const Request&, Account& account) { return webServiceJson(account.profile); });
    route("PUT", "api/account",
          [this](const Request& r, Account& account) { return updateProfile(r, account); });
    route("POST", "api/account/password/change",
          [this](const Request& r, Account& account) { return changePassword(r, account); });
    route("PUT", "api/account/avatar",
          [this](const Request& r, Account& account) { return uploadAvatar(r, account); });
    route("PUT", "api/account/personal_message", [](const Request& r, Account& account) {
        // A missing field is stored as "", which has_personal_message below reports as false, just
        // like a message that was never set.
        account.safetyMessage = r.formValue("message").value_or("");
        return webServiceJson({{"code", "0"}, {"message", "ok"}});
    });
    route("GET", "api/account/has_personal_message", [](const Request&, Account& account) {
        return webServiceJson(account.safetyMessage.has_value() && !account.safetyMessage->empty());
    });
}

// Null either when nobody is signed in here or when the request does not carry the web service's
// session; route() turns both into a 401.
AccountService::Account* AccountService::sessionAccountLocked(const Request& request) {
    if (sessionUser_.empty() || !service_.hasSession(request)) return nullptr;
    return &accountLocked(sessionUser_);
}

// Creates the account on first mention, without a password. This is why the setters work for names
// not seen before, and why read-only getters use find() instead.
AccountService::Account& AccountService::accountLocked(const std::string& username) {
    return accounts_[username];
}

// Only judges the request: the session itself begins when the caller passes the same request to
// startSession() after `accepted` came back true. The first client to name itself is made the main
// one here, so that it is already known when startSession() assigns device records.
Response AccountService::login(const Request& request, bool& accepted) {
    std::lock_guard lock(mutex_);
    accepted = false;
    const std::string username = request.formValue("username").value_or("");
    if (username.empty()) return error("用户名不能为空", 400);
    Account& account = accountLocked(username);
    const auto password = request.formValue("password");
    const auto token = request.formValue("authToken");
    // An account without a password skips this check entirely, whatever password or token is sent.
    if (account.password) {
        // A token that is sent decides alone: if it is wrong, a correct password in the same
        // request does not help. It may match the stored one or be confirmed by tokenCheck_, which
        // runs with the mutex held and so must not call back into this object.
        const bool byToken = token && ((account.authToken && *token == *account.authToken) ||
                                       (tokenCheck_ && tokenCheck_(username, *token)));
        const bool byPassword = !token && password && *password == *account.password;
        if (!byToken && !byPassword) return error("用户名或密码错误", 400);
    }
    // A client that names no version is taken to be current.
    const std::string version = request.formValue("version").value_or(latestVersion_);
    const std::optional<std::string> client = request.formValue("client");
    if (!account.mainClient && client) account.mainClient = client;
    // A client that names no device can only be told apart once the account has a main device.
    const bool master = !account.mainClient || account.mainClient == client;
    accepted = true;
    // "force" means older than the minimum, "latest" means at least the latest. With minimum "1.2"
    // and latest "1.10", a client at "1.9" gets both as false: 9 is above 2 but below 10.
    return webServiceJson({{"code", "0"},
                           {"message", "ok"},
                           {"master", master},
                           {"version",
                            {{"version", latestVersion_},
                             {"force", compareVersions(version, minimumVersion_) < 0},
                             {"latest", compareVersions(version, latestVersion_) >= 0}}}});
}

// Reads account and client from the form again and replaces the previous session, as there is only
// one at a time. Device records are touched only if setOwnDevice() was used and the client gave an
// id.
void AccountService::startSession(const Request& request) {
    std::lock_guard lock(mutex_);
    sessionUser_ = request.formValue("username").value_or("");
    sessionClient_ = request.formValue("client").value_or("");
    Account& account = accountLocked(sessionUser_);
    if (account.ownDevice && !sessionClient_.empty()) signInLocked(account, sessionClient_);
}

// Goes from client id to record id to record. Null if the client has no record id yet, or if the
// record has since left the list. The pointer leads into the JSON array, so adding or erasing a
// device can invalidate it.
plat::Json* AccountService::deviceOfLocked(Account& account, const std::string& client) {
    auto mapped = account.clientDevices.find(client);
    if (mapped == account.clientDevices.end()) return nullptr;
    for (auto& device : account.devices)
        if (device.value("id", "") == mapped->second) return &device;
    return nullptr;
}

// Closes the record of the client signed in before, finds or creates the record of this one, and
// stamps it with the current time. ownDevice must be set unless the client already has a record.
void AccountService::signInLocked(Account& account, const std::string& client) {
    const double now = calendar::secondsNow();
    // Only a change of client ends a session, and only a successful one gets a length: whole
    // seconds, at least 60. A switch after 20 s records 60, one after 200.4 s records 200.
    if (!account.activeClient.empty() && account.activeClient != client) {
        if (plat::Json* before = deviceOfLocked(account, account.activeClient);
            before && before->value("lastLoginSuccess", false))
            (*before)["lastLoginDuration"] = std::max(60.0, std::round(now - account.activeSince));
    }
    plat::Json* device = deviceOfLocked(account, client);
    if (!device) {
        // Mappings outlive deleted records. If the own record is deleted, the client that held it
        // still counts as its holder here, and gets a new pending record at its next sign-in.
        const bool ownTaken =
            std::any_of(account.clientDevices.begin(), account.clientDevices.end(),
                        [&](const auto& entry) { return entry.second == *account.ownDevice; });
        std::string id = *account.ownDevice;
        // Only the main client may take over the own record, and only while no client is mapped to
        // it. Otherwise an id is built: with one client mapped, "a1b2c3d4" becomes "dev-2-a1b2c3".
        if (ownTaken || account.mainClient != client) {
            // A device new to the account waits for the main device's approval.
            id = "dev-" + std::to_string(account.clientDevices.size() + 1) + "-" + client.substr(0, 6);
            account.devices.push_back({{"id", id},
                                       {"name", ""},
                                       {"mac", ""},
                                       {"type", "smartPhone"},
                                       {"os", "iOS"},
                                       {"status", "pending"}});
        }
        account.clientDevices[client] = id;
        // Looked up again because push_back may have moved the records.
        device = deviceOfLocked(account, client);
        if (!device) return;  // the own record was removed from the list
    }
    // A pending or denied device gets its time too, but as a failed sign-in, so no length is
    // written for it when another client follows.
    const bool approved = plat::asciiLowercase(device->value("status", "")) == "approved";
    const calendar::Moment at = calendar::momentAt(now);
    (*device)["lastLoginTime"] = calendar::serviceTime(at.day, at.hour, at.minute);
    (*device)["lastLoginSuccess"] = approved;
    (*device)["lastLoginDuration"] = 0;
    // Set even when the device is not approved, and the start time begins anew at each sign-in,
    // also for the same client.
    account.activeClient = client;
    account.activeSince = now;
}

Response AccountService::devicesList(const Account& account) const {
    // Only the main client may see the list. An account with no main client, or a session without
    // a client id, is refused as well.
    if (sessionClient_.empty() || account.mainClient != sessionClient_) return error("不是主设备", 403);
    return webServiceJson(account.devices);
}

Response AccountService::deleteDevice(const Request& request, Account& account) {
    const std::string id = deviceIdOf(request.path);
    auto& list = account.devices;
    auto found =
        std::find_if(list.begin(), list.end(), [&](const plat::Json& d) { return d.value("id", "") == id; });
    if (found == list.end()) return error("设备不存在", 404);
    // Only the record goes; the client's entry in clientDevices stays, and deviceOfLocked() then
    // finds nothing for it.
    list.erase(found);
    return webServiceJson(plat::Json::object());
}

// `field` is both the form field read and the key written. A status must be "approved" or
// "denied", while a name may be anything, and a missing one empties it.
Response AccountService::changeDevice(const Request& request, Account& account, const char* field) {
    const std::string id = deviceIdOf(request.path);
    const std::string value = request.formValue(field).value_or("");
    if (std::string(field) == "status" && value != "approved" && value != "denied")
        return error("状态无效", 400);
    for (auto& device : account.devices) {
        if (device.value("id", "") != id) continue;
        device[field] = value;
        return webServiceJson(device);
    }
    return error("设备不存在", 404);
}

Response AccountService::requestMain(Account& account) {
    char code[8];
    // Codes follow from the counter, so a run repeats them: the first is 379721, the second
    // 759442, the third 1139163 % 1000000 = 139163. Zero padding keeps them at six digits, which
    // fit the buffer with their terminator. A new request replaces the account's earlier code.
    std::snprintf(code, sizeof code, "%06u", (++challengeCount_ * 379721u) % 1000000u);
    account.challenge = code;
    return webServiceJson(plat::Json::object());
}

Response AccountService::changeMain(const Request& request, Account& account) {
    const auto code = request.formValue("challenge");
    const auto type = request.formValue("deviceType").value_or("");
    if (request.formValue("deviceOs").value_or("") != "iOS" || (type != "smartPhone" && type != "tablet"))
        return error("设备信息无效", 400);
    // Without a preceding requestMain() there is no code to match. A wrong code leaves the stored
    // one valid for another try, a right one is used up below.
    if (!account.challenge || !code || *code != *account.challenge) return error("验证码错误", 400);
    account.challenge.reset();
    // The new main client is the one of the session, not one named in the form.
    account.mainClient = sessionClient_;
    // The new main device is approved, and signs in as such.
    if (plat::Json* device = deviceOfLocked(account, sessionClient_)) {
        (*device)["status"] = "approved";
        // The status has to be set before this call, which reads it to record the sign-in as
        // successful.
        signInLocked(account, sessionClient_);
    }
    return webServiceJson(plat::Json::object());
}

Response AccountService::updateProfile(const Request& request, Account& account) {
    // With exceptions turned off, a broken body gives a discarded value, which is no object and so
    // ends in the 400 below.
    plat::Json update = plat::Json::parse(request.body, nullptr, false);
    if (!update.is_object()) return error("资料格式错误", 400);
    // Merges at the top level only: keys not sent keep their value, and a nested object is
    // replaced as a whole.
    for (const auto& [key, value] : update.items()) account.profile[key] = value;
    return webServiceJson(account.profile);
}

Response AccountService::changePassword(const Request& request, Account& account) {
    const auto oldPassword = request.formValue("oldpassword");
    const auto newPassword = request.formValue("password");
    if (!newPassword || newPassword->empty()) return error("新密码不能为空", 400);
    // A missing old password counts as wrong, but an account that has no password yet may set one
    // without it.
    if (account.password && oldPassword != account.password) return error("原密码错误", 400);
    account.password = newPassword;
    // Runs with the mutex held, so the listener must not call this service.
    if (passwordChanged_) passwordChanged_(sessionUser_, *newPassword);
    return webServiceJson(plat::Json::object());
}

Response AccountService::uploadAvatar(const Request& request, Account& account) {
    const auto parts = parseMultipart(request);
    // The first part named "image" is taken and stored whole, with its file name and content type.
    auto image =
        std::find_if(parts.begin(), parts.end(), [](const FormPart& p) { return p.name == "image"; });
    if (image == parts.end() || image->data.empty()) return error("没有头像", 400);
    account.avatar = *image;
    Response r = webServiceJson(plat::Json::object());
    r.headers.emplace("Last-Modified", "Mon, 02 Mar 2026 09:00:00 GMT");
    return r;
}

// --- State for tests ---------------------------------------------------------------------------------

void AccountService::addAccount(const std::string& username, const std::string& password) {
    std::lock_guard lock(mutex_);
    // For an existing account only the password changes; its devices, profile and tokens stay.
    accountLocked(username).password = password;
}

void AccountService::onPasswordChanged(std::function<void(const std::string&, const std::string&)> listener) {
    std::lock_guard lock(mutex_);
    passwordChanged_ = std::move(listener);
}

void AccountService::acceptTokensFrom(std::function<bool(const std::string&, const std::string&)> check) {
    std::lock_guard lock(mutex_);
    tokenCheck_ = std::move(check);
}

void AccountService::setAuthToken(const std::string& username, const std::string& authToken) {
    std::lock_guard lock(mutex_);
    // The token matters only once the account also has a password, since login() checks nothing
    // before that.
    accountLocked(username).authToken = authToken;
}

std::optional<std::string> AccountService::password(const std::string& username) const {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(username);
    // nullopt stands both for an unknown account and for one that accepts any password.
    return it == accounts_.end() ? std::nullopt : it->second.password;
}

void AccountService::setVersions(const std::string& latest, const std::string& minimum) {
    std::lock_guard lock(mutex_);
    latestVersion_ = latest;
    minimumVersion_ = minimum;
}

void AccountService::setDevices(const std::string& username, const plat::Json& devices) {
    std::lock_guard lock(mutex_);
    // Replaces the records but not the client mappings, so a client stays tied to its record if
    // the new list has the same id.
    accountLocked(username).devices = devices;
}

void AccountService::setOwnDevice(const std::string& username, const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next startSession(); a session already running is not entered in the
    // list.
    accountLocked(username).ownDevice = deviceId;
}

// Keeps the greatest time text that is not in the future, skipping records without a usable time;
// nullopt if none is left.
std::optional<std::string> AccountService::latestSignIn(const std::string& username) const {
    std::lock_guard lock(mutex_);
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return std::nullopt;
    const calendar::Moment now = calendar::now();
    // The service's times of one zone compare as text.
    const std::string limit = calendar::serviceTime(now.day, now.hour, now.minute).substr(0, 16);
    std::optional<std::string> latest;
    for (const auto& device : it->second.devices) {
        if (!device.is_object() || !device.contains("lastLoginTime") || !device["lastLoginTime"].is_string())
            continue;
        const std::string time = device["lastLoginTime"].get<std::string>();
        // The first 16 characters reach to the minute, as in "2026-03-02T09:15", so a sign-in
        // within the current minute still counts. Between devices the full text decides.
        if (time.size() >= 16 && time.substr(0, 16) <= limit && (!latest || time > *latest)) latest = time;
    }
    return latest;
}

// Each getter returns a copy made under the lock, or the fallback for an unknown account, without
// creating it. The preprocessor splits arguments at commas, so a type containing one would need an
// alias.
#define SIM_ACCOUNT_GETTER(type, name, member, fallback)                   \
    type AccountService::name(const std::string& username) const {         \
        std::lock_guard lock(mutex_);                                      \
        auto it = accounts_.find(username);                                \
        return it == accounts_.end() ? type(fallback) : it->second.member; \
    }

SIM_ACCOUNT_GETTER(plat::Json, devices, devices, plat::Json::array())
SIM_ACCOUNT_GETTER(std::optional<std::string>, mainClient, mainClient, std::nullopt)
SIM_ACCOUNT_GETTER(std::optional<std::string>, challenge, challenge, std::nullopt)
SIM_ACCOUNT_GETTER(std::optional<std::string>, masterToken, masterToken, std::nullopt)
SIM_ACCOUNT_GETTER(std::optional<std::string>, lastToken, lastToken, std::nullopt)
SIM_ACCOUNT_GETTER(plat::Json, profile, profile, plat::Json::object())
SIM_ACCOUNT_GETTER(std::optional<FormPart>, avatar, avatar, std::nullopt)
SIM_ACCOUNT_GETTER(std::optional<std::string>, safetyMessage, safetyMessage, std::nullopt)
#undef SIM_ACCOUNT_GETTER

void AccountService::setMainClient(const std::string& username, const std::optional<std::string>& client) {
    std::lock_guard lock(mutex_);
    // With nullopt, the next login that names a client becomes the main one.
    accountLocked(username).mainClient = client;
}

void AccountService::setProfile(const std::string& username, const plat::Json& profile) {
    std::lock_guard lock(mutex_);
    // Replaces the whole profile, unlike updateProfile(), which merges.
    accountLocked(username).profile = profile;
}

void AccountService::setSafetyMessage(const std::string& username,
                                      const std::optional<std::string>& message) {
    std::lock_guard lock(mutex_);
    accountLocked(username).safetyMessage = message;
}

std::vector<std::string> AccountService::passwordRequests() const {
    std::lock_guard lock(mutex_);
    return passwordRequests_;
}

std::string AccountService::sessionUser() const {
    std::lock_guard lock(mutex_);
    return sessionUser_;
}

std::string AccountService::sessionClient() const {
    std::lock_guard lock(mutex_);
    return sessionClient_;
}

}  // namespace sim
