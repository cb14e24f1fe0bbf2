// A small protocol client for the end-to-end tests: starts quorva-server and talks to it.
#ifndef QUORVA_TESTS_SERVER_SERVER_CLIENT_H
#define QUORVA_TESTS_SERVER_SERVER_CLIENT_H

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <utility>
#include <vector>

/// One running server with pipes to its standard input and output.
class ServerClient
{
public:
    /// Starts the server with the extra environment settings (NAME=VALUE) and, when not 0, an
    /// address-space limit in bytes, and reads its greeting.
    explicit ServerClient(const std::vector<std::string>& environment = {}, size_t addressSpaceLimit = 0);
    ~ServerClient();
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    /// Writes text as it is.
    void send(const std::string& text);
    /// Writes a command line, then the payload lines and the terminating line ".".
    void sendPayload(const std::string& command, const std::string& payload);
    /// The next line of output without its newline; "<eof>" when the output ended, "<timeout>"
    /// after 30 seconds of silence.
    std::string line();
    /// Reads a quoted text up to its terminating "." and undoes the doubling of full stops.
    std::string quoted();
    /// Reads lines up to (and without) the next line that is exactly ".".
    std::vector<std::string> group();
    /// Reads "error" and its message; the message's lines joined by newlines, or "<not error: X>".
    std::string error();
    /// Reads the message of an error reply whose "error" line was read: the lines up to the
    /// line ".", joined by newlines (error messages are written as they are, not dot-stuffed).
    std::string errorMessage();
    /// Closes the server's input and waits for it; the exit status (-1 when killed).
    int finish();
    /// Closes the reading end of the server's output, as a client that has gone, and waits up to
    /// seconds for the server to end: "signal N", "exit N", or "running" when it has not ended.
    std::string closeOutputAndWait(int seconds);
    /// Everything read so far, for failure messages.
    const std::string& transcript() const { return seen; }

private:
    int readChar();

    pid_t pid = -1;
    int toServer = -1;
    int fromServer = -1;
    std::string buffer;
    size_t position = 0;
    std::string seen;
};

/// The text of the model file name in the server models folder.
std::string readModel(const std::string& name);

/// A model upload as the protocol wants it: "newXMLSystem3", the text and ".".
void uploadModel(ServerClient& client, const std::string& xml);

/// Reads the reply to an upload in one line: "accepted" for an accepted model (the rest of its
/// reply skipped), "MESSAGE @ PATH LINE:COLUMN" for the first error of a rejected model, "error:
/// MESSAGE" for an error reply, or what came instead in angle brackets.
std::string uploadResult(ServerClient& client);

/// Sends "version" and reads every line up to its banner: skips the replies still unread.
void skipReplies(ServerClient& client);

/// Sends a query that gives no trace and reads its verdict letter; what came instead in angle
/// brackets (an error and its message, another reply, or a trace after the verdict).
std::string verdictOf(ServerClient& client, const std::string& query);

/// After a command whose reply was read in full: sends "version" and "quit" and checks that the
/// very next reply is the banner and that the server then ends with status 0. "serving" when it
/// did, otherwise what happened instead.
std::string servesThenQuits(ServerClient& client);

/// Uploads the model file and skips its reply, then sends the option lines (without the
/// terminating ".") when there are any; false when they were not answered with "ok" and ".".
bool startSession(ServerClient& client, const std::string& model, const std::string& optionLines = "");

#endif
