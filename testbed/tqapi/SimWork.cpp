/*
 * Does the work behind the TQ entry points. Each function builds a Call from the rule it is given,
 * adds its log fields, and lets Begin apply the rule; when Begin returns true, the scripted result
 * replaces the function's own work. Otherwise it takes the state lock, works on the script or the
 * open channels, and ends through Finish. TQSendWork queues scripted replies on a channel and
 * TQReceiveWork hands them out, waiting on the condition variable that sending, cancelling and
 * closing signal.
 */
#include "SimWork.h"

#include <algorithm>
#include <cstring>

#include "SimCall.h"
#include "SimSnmp.h"
#include "SimState.h"

namespace tqsim {
namespace {

std::string StatusKey(int kind, const std::string& name) { return std::to_string(kind) + ":" + name; }

// A two-call query about a printer (size query without a buffer, then the read): the rule of
// the call, the printer by kind and name, -2 before TQInitialize, and the log. answer gives
// the result for a known printer and fills buffer and size; false when the printer has no
// such answer (-1).
template <class Answer>
int PrinterQuery(const SimRule& rule, const char* entry, int kind, const char* name, void* buffer, int* size,
                 Answer answer) {
    Call call(rule, entry, Phase(buffer), kind, name);
    int result = kFailed;
    // This comes before the lock, so a scripted delay does not hold up other threads, and before
    // the initialization check, so a scripted result applies even without TQInitialize.
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    const SimPrinter* printer = name ? g_state->script.FindPrinter(kind, name) : nullptr;
    if (!Initialized()) {
        result = kNotInitialized;
    } else if (printer && answer(*printer, result)) {
        // The override has to come first, since SizeQueryResult may return the size as the result:
        // with "size 500" such a printer answers 500.
        call.OverrideSize(size);
        result = SizeQueryResult(printer, entry, buffer, result, size);
    }
    return call.Finish(result, size);
}

}  // namespace

int TQInitializeWork(const SimRule& rule) {
    // Handle 0 belongs to no channel, because handles start at 1, so no printer is tied to this
    // call.
    Call call(rule, "TQInitialize", "", 0);
    int result = 0;
    if (!call.Begin(nullptr, result)) {
        StateLock lock;
        // Initializations are counted, and each needs its own release. A scripted result skips the
        // count, even when that result is 0.
        ++g_state->initCount;
    }
    return call.Finish(result);
}

int TQReleaseWork(const SimRule& rule) {
    Call call(rule, "TQRelease", "", 0);
    int result = 0;
    if (!call.Begin(nullptr, result)) {
        StateLock lock;
        if (g_state->initCount > 0)
            --g_state->initCount;
        else
            result = kNotInitialized;
    }
    return call.Finish(result);
}

int TQGetDeviceIDWork(const SimRule& rule, int kind, const char* name, char* buffer, int* size) {
    return PrinterQuery(rule, "TQGetDeviceID", kind, name, buffer, size, [&](const SimPrinter& printer, int& result) {
        // An id scripted as empty is still an answer; only a printer without a deviceid line fails
        // with -1.
        if (!printer.hasDeviceId) return false;
        bool copied = false;
        result = CopyAnswer(printer.deviceId.data(), static_cast<int>(printer.deviceId.size()), buffer, size, copied);
        if (copied) result = 0;
        return true;
    });
}

int TQGetAvailableChannelWork(const SimRule& rule, int kind, const char* name, void* buffer, int* size) {
    return PrinterQuery(
        rule, "TQGetAvailableChannel", kind, name, buffer, size, [&](const SimPrinter& printer, int& result) {
            // Entries of 8 bytes: channel id, mode bits, two unused bytes.
            Bytes list(printer.channels.size() * 8, 0);
            for (size_t i = 0; i < printer.channels.size(); ++i) {
                memcpy(&list[i * 8], &printer.channels[i].id, 4);
                memcpy(&list[i * 8 + 4], &printer.channels[i].mode, 2);
            }
            bool copied = false;
            // A printer without channels answers 0 at once and leaves size alone. Otherwise a
            // successful read returns the number of entries rather than bytes: three channels give
            // 24 bytes and the result 3.
            result = list.empty() ? 0 : CopyAnswer(list.data(), static_cast<int>(list.size()), buffer, size, copied);
            if (copied) result = static_cast<int>(printer.channels.size());
            return true;
        });
}

int TQOpenChannelWork(const SimRule& rule, int kind, const char* name, unsigned long channelId) {
    Call call(rule, "TQOpenChannel", "", kind, name);
    call.Log().AddHex("channel", channelId);
    int result = kFailed;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    const SimPrinter* printer = name ? g_state->script.FindPrinter(kind, name) : nullptr;
    const SimChannel* channel = printer ? printer->FindChannel(static_cast<uint32_t>(channelId)) : nullptr;
    if (!Initialized()) {
        result = kNotInitialized;
    } else if (channel) {
        // Handles are not reused, so a closed one gives -6 instead of reaching a newer channel.
        result = g_state->nextHandle++;
        // The channel is stored as a copy and stays usable after a script reload. The name is the
        // caller's, not "*", so later lookups can find an exact section.
        g_state->channels[result] = {kind, name, *channel, {}, {}, 0};
    }
    return call.Finish(result);
}

int TQCloseChannelWork(const SimRule& rule, int handle) {
    Call call(rule, "TQCloseChannel", "", handle);
    int result = 0;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    result = g_state->channels.erase(handle) ? 0 : kBadHandle;
    // A receive waiting on this channel must wake up to notice that its handle is gone.
    WakeAllConditionVariable(&g_state->changed);
    return call.Finish(result);
}

int TQSetOptionWork(const SimRule& rule, int handle, int option, void*, int) {
    Call call(rule, "TQSetOption", "", handle);
    call.Log().Add("option", option);
    int result = 0;
    // Begin's answer can be ignored because there is no work to skip: result stays 0 unless the
    // rule sets it. The handle is not checked.
    call.Begin(nullptr, result);
    return call.Finish(result);
}

int TQGetOptionWork(const SimRule& rule, int handle, int option, void*, int* size) {
    Call call(rule, "TQGetOption", "", handle);
    call.Log().Add("option", option);
    int result = 0;
    call.Begin(size, result);
    return call.Finish(result);
}

int TQReceiveCancelWork(const SimRule& rule, int handle) {
    Call call(rule, "TQReceiveCancel", "", handle);
    int result = 0;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    if (OpenChannelState* channel = FindOpenChannel(handle, result)) {
        // A counter rather than a flag: a waiting receive compares it with the value at its own
        // start, so a cancel does not affect receives that begin later.
        ++channel->cancelCount;
        WakeAllConditionVariable(&g_state->changed);
    }
    return call.Finish(result);
}

int TQGetStatusWork(const SimRule& rule, int handle, void* buffer, int* size) {
    Call call(rule, "TQGetStatus", Phase(buffer), handle);
    int result = kFailed;
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    OpenChannelState* channel = FindOpenChannel(handle, result);
    const SimPrinter* printer = channel ? g_state->script.FindPrinter(channel->kind, channel->name.c_str()) : nullptr;
    if (!channel) return call.Finish(result);
    if (printer && !printer->statuses.empty() && size) {
        // Each reply read moves on to the next scripted reply; the last one stays. A size query
        // announces the reply the script gives now, whatever an earlier query announced.
        size_t& next = g_state->nextStatus[StatusKey(channel->kind, channel->name)];
        std::optional<Bytes>& announced = channel->announcedStatus;
        // With two statuses the reads give the first, the second, then the second again, as min
        // holds the index at 1 while next goes on counting.
        const Bytes& scripted = printer->statuses[std::min(next, printer->statuses.size() - 1)];
        if (!buffer) announced = scripted;
        const Bytes& reply = announced ? *announced : scripted;
        bool copied = false;
        result = CopyAnswer(reply.data(), static_cast<int>(reply.size()), buffer, size, copied);
        // Only a completed read moves on, so a buffer that was too small can be followed by
        // another try for the same reply. The reset must come after the copy because reply may
        // refer to the announced bytes.
        if (copied) {
            ++next;
            announced.reset();
        }
        call.OverrideSize(size);
        result = SizeQueryResult(printer, "TQGetStatus", buffer, result, size);
    } else {
        result = 0;
    }
    return call.Finish(result, size);
}

int TQSendWork(const SimRule& rule, int handle, const void* data, int length) {
    Call call(rule, "TQSend", "", handle);
    // Logged before Begin, so the data also appears when a scripted result replaces the sending.
    call.Log().Add("length", length).Add("data", data && length > 0 ? Hex(data, length) : "");
    int result = kFailed;
    if (call.Begin(nullptr, result)) return call.Finish(result);
    StateLock lock;
    if (OpenChannelState* channel = FindOpenChannel(handle, result); channel && data && length >= 0) {
        Bytes command(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
        const SimPrinter* printer = g_state->script.FindPrinter(channel->kind, channel->name.c_str());
        SnmpRequest request;
        // Only channels with mode bit 0x8000 unpack GetRequests. Other bytes on such a channel are
        // matched and answered raw, like those on a plain channel.
        bool network = (channel->channel.mode & 0x8000) && ParseSnmpGetRequest(command, request);
        if (network) command = request.command;
        const SimReply* reply = printer ? printer->FindReply(command) : nullptr;
        // With "snmp = off" a GetRequest gets no reply, yet the send still succeeds and returns
        // its length.
        if (reply && (!network || printer->snmp)) {
            channel->replies.push_back(network ? BuildSnmpGetResponse(request, reply->reply) : reply->reply);
            WakeAllConditionVariable(&g_state->changed);
        }
        result = length;
    }
    return call.Finish(result);
}

int TQReceiveWork(const SimRule& rule, int handle, void* buffer, int* size, int waitMs) {
    Call call(rule, "TQReceive", Phase(buffer), handle);
    call.Log().Add("wait", waitMs);
    int result = kFailed;
    if (call.Begin(size, result)) return call.Finish(result, size);
    StateLock lock;
    OpenChannelState* channel = FindOpenChannel(handle, result);
    if (!channel || !size) return call.Finish(channel ? kFailed : result);
    // Waits for a reply; a cancel or the channel's close ends the wait.
    unsigned cancelCount = channel->cancelCount;
    auto it = g_state->channels.find(handle);
    // A fixed end time keeps wake-ups meant for other channels from stretching the wait. A wait of
    // 0 or less checks the queue once.
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(waitMs > 0 ? waitMs : 0);
    for (;;) {
        // Looked up again in each round, because the sleep gives up the lock and the channel may
        // be erased meanwhile; the earlier channel pointer must not be used from here on.
        it = g_state->channels.find(handle);
        if (it == g_state->channels.end() || it->second.cancelCount != cancelCount) {
            call.Log().Add("cancelled", 1);
            return call.Finish(kNothingArrived);
        }
        // Tested after the cancel but before the deadline: a cancel wins over a queued reply, and
        // a queued reply is delivered even with no time left.
        if (!it->second.replies.empty()) break;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return call.Finish(kNothingArrived);
        // Releases the lock while sleeping and takes it again before returning. This works only
        // when the thread has entered the lock exactly once.
        SleepConditionVariableCS(&g_state->changed, &g_state->lock, static_cast<DWORD>(deadline - now));
    }
    const Bytes& reply = it->second.replies.front();
    bool copied = false;
    result = CopyAnswer(reply.data(), static_cast<int>(reply.size()), buffer, size, copied);
    // A size query or a buffer that is too small leaves the reply queued for the next read. The
    // log line comes before pop_front, which destroys the bytes reply refers to.
    if (copied) {
        call.Log().Add("data", Hex(reply.data(), reply.size()));
        it->second.replies.pop_front();
    }
    call.OverrideSize(size);
    return call.Finish(result, size);
}

}  // namespace tqsim
