#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "tools/sim/Simulator.h"

namespace sim {

class WebService;

// One file part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string data;
};

// The parts of a multipart/form-data request; empty when the body is not one.
std::vector<FormPart> parseMultipart(const Request& request);

// The account side of the operator's web service: accounts, their devices and main device, push
// tokens, profile, password, avatar and safety message, kept in memory per account. Every endpoint
// but login and the password request needs the session of the last accepted login (401 otherwise).
// Accounts nobody registered are made on their first login and accept any password.
class AccountService {
public:
    explicit AccountService(WebService& service);
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    void installEndpoints();

    // Logins of this account then need this password (or a token given with setAuthToken).
    void addAccount(const std::string& username, const std::string& password);
    void setAuthToken(const std::string& username, const std::string& authToken);
    std::optional<std::string> password(const std::string& username) const;
    // Called (account, new password) after a password change, so an account shared with the portal
    // keeps one password on both sides.
    void onPasswordChanged(std::function<void(const std::string&, const std::string&)> listener);
    // Also accepts a login by a quick-login token another service handed out (account, token).
    void acceptTokensFrom(std::function<bool(const std::string&, const std::string&)> check);

    // The version the service calls latest, and the oldest it still accepts (older ones must update).
    void setVersions(const std::string& latest, const std::string& minimum);

    // Device records as the service sends them ({"id", "name", "status", ...}).
    void setDevices(const std::string& username, const plat::Json& devices);
    plat::Json devices(const std::string& username) const;
    // Makes the account keep its list from each client's side: the first client to log in as the main
    // device is the record `deviceId` of the list, every other client gets a record of its own when it
    // first logs in (pending until it becomes the main device), and the record of the client of the
    // session shows it signed in now; the one signed in before gets its session's length.
    void setOwnDevice(const std::string& username, const std::string& deviceId);
    // The latest sign-in time ("yyyy-MM-ddTHH:mm:ss.SSSZ") among the account's devices, none after now.
    std::optional<std::string> latestSignIn(const std::string& username) const;
    // The client id of the account's main device; the first client to log in becomes it.
    void setMainClient(const std::string& username, const std::optional<std::string>& client);
    std::optional<std::string> mainClient(const std::string& username) const;
    // The challenge code last sent to the account by SMS.
    std::optional<std::string> challenge(const std::string& username) const;

    std::optional<std::string> masterToken(const std::string& username) const;
    std::optional<std::string> lastToken(const std::string& username) const;

    void setProfile(const std::string& username, const plat::Json& profile);
    plat::Json profile(const std::string& username) const;
    std::optional<FormPart> avatar(const std::string& username) const;
    std::optional<std::string> safetyMessage(const std::string& username) const;
    void setSafetyMessage(const std::string& username, const std::optional<std::string>& message);
    // Phone numbers the password was sent to, in order.
    std::vector<std::string> passwordRequests() const;

    // The account and client of the current session; "" when there is none.
    std::string sessionUser() const;
    std::string sessionClient() const;

    // Called by the login endpoint: the answer to a login request; `accepted` says whether a session
    // starts for it.
    Response login(const Request& request, bool& accepted);
    // The session that the login just accepted belongs to this request's account and client.
    void startSession(const Request& request);

private:
    struct Account {
        std::optional<std::string> password;
        std::optional<std::string> authToken;
        plat::Json devices = plat::Json::array();
        std::optional<std::string> mainClient;
        std::optional<std::string> challenge;
        std::optional<std::string> masterToken;
        std::optional<std::string> lastToken;
        plat::Json profile = plat::Json::object();
        std::optional<FormPart> avatar;
        std::optional<std::string> safetyMessage;
        // With an own device: which record is whose, and who is signed in since when.
        std::optional<std::string> ownDevice;
        std::map<std::string, std::string> clientDevices;
        std::string activeClient;
        double activeSince = 0;
    };

    // The record of the client's device (null when there is none).
    static plat::Json* deviceOfLocked(Account& account, const std::string& client);
    void signInLocked(Account& account, const std::string& client);

    // The session's account when the request carries the session cookie.
    Account* sessionAccountLocked(const Request& request);
    Account& accountLocked(const std::string& username);
    void route(const std::string& method, const std::string& path,
               std::function<Response(const Request&, Account&)> handler);

    Response devicesList(const Account& account) const;
    Response deleteDevice(const Request& request, Account& account);
    Response changeDevice(const Request& request, Account& account, const char* field);
    Response requestMain(Account& account);
    Response changeMain(const Request& request, Account& account);
    Response updateProfile(const Request& request, Account& account);
    Response changePassword(const Request& request, Account& account);
    Response uploadAvatar(const Request& request, Account& account);

    WebService& service_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::string latestVersion_ = "1.0.0";
    std::string minimumVersion_ = "0";
    std::string sessionUser_;
    std::string sessionClient_;
    std::vector<std::string> passwordRequests_;
    std::function<void(const std::string&, const std::string&)> passwordChanged_;
    std::function<bool(const std::string&, const std::string&)> tokenCheck_;
    unsigned challengeCount_ = 0;
};

}  // namespace sim
