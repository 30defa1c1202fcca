#pragma once

// Used by HttpSession only.

#include <curl/curl.h>
#include <openssl/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/HttpRequest.h"
#include "platform/net/TlsAuthorities.h"

namespace plat {

class HttpTask;

// Runs the transfers of every HttpTask with libcurl's multi interface on one network thread. The
// thread starts with the first transfer and runs until close().
// The answers in flight of every task, arriving or waiting for their completion, hold at most
// kMaxAnswerBytesInFlight, and those arriving from one host at most kMaxAnswerBytesInFlightPerHost, or
// their fair share (the total divided among the hosts waiting for room) while another host waits: a
// transfer past either pauses its reading until room frees. Each counts the bytes it received; a
// declared length takes no room, for reading pauses when the room is full. The oldest transfer always
// reads, so that paused ones never wait on each other. A transfer paused for room tells its task, whose
// time-out leaves the pause out.
class HttpEngine {
public:
    // Hands one hop of `task` to the network thread; false while the engine is closed.
    static bool start(std::shared_ptr<HttpTask> task, HttpRequest request);
    // Ends the task's transfer, if it has one. Any thread.
    static void stop(std::uint64_t taskId);
    // Refuses new transfers, drops the running ones (their tasks never complete) and joins the
    // network thread. Not from the network thread.
    static void close();
    // Takes transfers again after close().
    static void open();
    // Counts room taken by a task's answer in the answers in flight; release gives it back and lets
    // paused transfers read again. Any thread.
    static void hold(std::size_t bytes);
    static void release(std::size_t bytes);
    // The room the answers in flight hold now.
    static std::size_t heldBytes();
    // The transfers paused for room now.
    static std::size_t waitingForRoom();
    // Lets paused transfers look again at whether they may read. Any thread.
    static void wake();

    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

private:
    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct Command {
        std::shared_ptr<HttpTask> task;  // start when set, else stop stopId
        HttpRequest request;
        std::uint64_t stopId = 0;
    };
    struct Transfer;

    HttpEngine();
    void submit(Command command);
    void run();
    void begin(Command command);
    void end(std::uint64_t id);
    // What a transfer waits for before it reads on, if anything.
    enum class Wait { Nothing, Delegate, Room };
    Wait waitOf(const Transfer& t) const;
    // The most the transfers of `host` may hold now.
    std::size_t shareOf(const std::string& host) const;
    void setWaitingForRoom(Transfer& t, bool waiting);
    // Hands a piece of the body to the task, counting the room it took.
    void deliver(Transfer& t, std::string_view piece);
    // Lets paused transfers that have room read again, oldest first.
    void resumePaused();
    void trustAuthorities(const std::vector<std::string>& caFiles, CURL* easy);
    X509_STORE* caStore(const std::vector<std::string>& caFiles, CURL* easy);
    const std::string* caBundle(const std::vector<std::string>& caFiles, CURL* easy);
    static CURLcode onSslContext(CURL* easy, void* sslContext, void* store);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user);

    std::unique_ptr<CURLM, MultiCleanup> multi_;
    std::mutex mutex_;
    std::deque<Command> commands_;
    bool quit_ = false;
    // Network thread only.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> active_;
    std::map<std::string, std::size_t> hostHeld_;  // the room the transfers of each host took
    std::uint64_t started_ = 0;
    // The authorities of TLS transfers per set of extra files, made at the first transfer that needs
    // them and shared by every later one instead of read again at each handshake.
    std::map<std::vector<std::string>, AuthorityStore> caStores_;
    std::map<std::vector<std::string>, std::string> caBundles_;  // TLS libraries other than OpenSSL
    std::thread thread_;
};

}  // namespace plat
