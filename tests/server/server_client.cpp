// A small protocol client for the end-to-end tests: starts quorva-server and talks to it.
#include "server_client.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Forks the server with its standard input and output on two pipes, then reads the two-line
// greeting "ok" and "." before returning. It throws when a pipe or the fork fails, or when the
// greeting differs; in that case the message carries every byte read so far.
ServerClient::ServerClient(const std::vector<std::string>& environment, size_t addressSpaceLimit)
{
    // The test ignores SIGPIPE, so a write to a server that has ended fails inside write instead
    // of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe failed");
    pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // In the child, the read end of input becomes stdin and the write end of output becomes
        // stdout. All four original descriptors are then closed, so the parent holds the only
        // write end of the server's input.
        dup2(input[0], 0);
        dup2(output[1], 1);
        close(input[0]);
        close(input[1]);
        close(output[0]);
        close(output[1]);
        // The server starts as a front end would start it: with the default action of SIGPIPE,
        // not the test's.
        signal(SIGPIPE, SIG_DFL);
        // putenv keeps the pointer rather than a copy; the strings in environment stay alive in
        // the child until execl replaces it.
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        if (addressSpaceLimit != 0) {
            // The soft and hard limits are equal, so the server cannot raise its own limit; for
            // example, size_t{400} << 20 allows 400 MiB.
            const rlimit limit{addressSpaceLimit, addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        execl(QUORVA_SERVER_BINARY, QUORVA_SERVER_BINARY, static_cast<char*>(nullptr));
        // Reached only when execl fails: _exit leaves the copied stdio buffers and exit handlers
        // of the test untouched, and the status is 127.
        _exit(127);
    }
    // The parent closes its copy of the output's write end; otherwise reads would never see end of
    // file after the server ends.
    close(input[0]);
    close(output[1]);
    toServer = input[1];
    fromServer = output[0];
    // The || short-circuits, so the second line is read only when the first was "ok".
    if (line() != "ok" || line() != ".") throw std::runtime_error("no greeting: " + seen);
}

ServerClient::~ServerClient()
{
    // pid is -1 once finish or closeOutputAndWait has reaped the child; otherwise the server is
    // killed and finish reaps it.
    if (pid > 0) {
        kill(pid, SIGKILL);
        finish();
    }
}

// A pipe write may take fewer bytes than asked, hence the loop; a failed or empty write stops it
// and leaves the rest unsent.
void ServerClient::send(const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(toServer, text.data() + written, text.size() - written);
        if (n <= 0) return;
        written += static_cast<size_t>(n);
    }
}

void ServerClient::sendPayload(const std::string& command, const std::string& payload)
{
    // For example, command "modelCheck" with payload "E<> W.Done" becomes "modelCheck\nE<>
    // W.Done\n.\n"; an empty payload gives "modelCheck\n.\n".
    send(command + "\n" + payload + (payload.empty() || payload.back() == '\n' ? "" : "\n") + ".\n");
}

// Returns the next byte as 0 to 255, -1 at end of output or on a read error, and -2 when poll
// fails or 30 seconds pass with no data. The buffer is refilled with up to 4096 bytes only after
// every buffered byte was used, and each byte returned is added to the transcript.
int ServerClient::readChar()
{
    if (position == buffer.size()) {
        pollfd ready{fromServer, POLLIN, 0};
        if (poll(&ready, 1, 30000) <= 0) return -2;
        char chunk[4096];
        const ssize_t n = read(fromServer, chunk, sizeof chunk);
        if (n <= 0) return -1;
        buffer.assign(chunk, static_cast<size_t>(n));
        position = 0;
    }
    const char c = buffer[position++];
    seen.push_back(c);
    return static_cast<unsigned char>(c);
}

std::string ServerClient::line()
{
    std::string text;
    for (;;) {
        const int c = readChar();
        // A partial last line is returned as it is; only an empty one becomes "<eof>". A timeout
        // drops any partial text.
        if (c == -1) return text.empty() ? "<eof>" : text;
        if (c == -2) return "<timeout>";
        if (c == '\n') return text;
        text.push_back(static_cast<char>(c));
    }
}

// A doubled full stop gives one literal "."; a single "." ends the text, and the character after
// it is consumed and dropped. For example, "1..5.\n" gives "1.5".
std::string ServerClient::quoted()
{
    std::string text;
    for (;;) {
        const int c = readChar();
        if (c < 0) return text + "<eof>";
        if (c != '.') {
            text.push_back(static_cast<char>(c));
            continue;
        }
        const int after = readChar();
        if (after == '.') {
            text.push_back('.');
        } else {
            return text;  // the terminator; its newline is consumed
        }
    }
}

std::vector<std::string> ServerClient::group()
{
    std::vector<std::string> lines;
    // The lines "<eof>" and "<timeout>" are kept as the last element, so a comparison in a test
    // shows them.
    for (std::string text = line(); text != "."; text = line()) {
        if (text == "<eof>" || text == "<timeout>") {
            lines.push_back(text);
            break;
        }
        lines.push_back(text);
    }
    return lines;
}

std::string ServerClient::error()
{
    const std::string first = line();
    // Only the first line is consumed when it is not "error"; the rest of that reply stays unread.
    if (first != "error") return "<not error: " + first + ">";
    return errorMessage();
}

std::string ServerClient::errorMessage()
{
    std::string message;
    bool firstLine = true;
    for (std::string text = line(); text != "."; text = line()) {
        if (text == "<eof>" || text == "<timeout>") return message + text;
        if (!firstLine) message += "\n";
        message += text;
        firstLine = false;
    }
    return message;
}

// Closing the server's input ends its commands. The output is drained until end or timeout so the
// server is not blocked writing to a full pipe, and then waitpid blocks; the result is -1 for a
// signal death or a failed wait.
int ServerClient::finish()
{
    if (toServer >= 0) close(toServer);
    toServer = -1;
    while (fromServer >= 0 && readChar() >= 0) {}
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid) {
        pid = -1;
        if (fromServer >= 0) close(fromServer);
        fromServer = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return -1;
}

std::string ServerClient::closeOutputAndWait(int seconds)
{
    if (fromServer >= 0) close(fromServer);
    fromServer = -1;
    // The child is checked ten times a second, so 20 seconds give up to 200 checks. Its input
    // stays open, so it ends only by itself or by a signal.
    for (int waited = 0; waited < seconds * 10; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
            return "exit " + std::to_string(WEXITSTATUS(status));
        }
        usleep(100000);
    }
    return "running";
}

std::string readModel(const std::string& name)
{
    // The file is read whole and returned with its bytes unchanged.
    std::ifstream file(std::string(QUORVA_SERVER_MODELS) + "/" + name);
    if (!file) throw std::runtime_error("missing model " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void uploadModel(ServerClient& client, const std::string& xml) { client.sendPayload("newXMLSystem3", xml); }

std::string uploadResult(ServerClient& client)
{
    const std::string first = client.line();
    if (first == "error") return "error: " + client.errorMessage();
    if (first != "ok") return "<unexpected " + first + ">";
    const std::string label = client.line();
    // A "." right after "ok" means the model was accepted, and skipReplies discards the rest of
    // the description.
    if (label == ".") {
        skipReplies(client);
        return "accepted";
    }
    if (label != "error") return "<unexpected " + label + ">";
    const std::string path = client.quoted();
    std::istringstream range(client.line());
    int line = 0;
    int column = 0;
    range >> line >> column;
    const std::string message = client.quoted();
    while (client.line() != "0") {}  // further diagnostics, the end of the list
    return message + " @ " + path + " " + std::to_string(line) + ":" + std::to_string(column);
}

void skipReplies(ServerClient& client)
{
    client.send("version\n");
    // rfind with position 0 is a prefix test. Replies come in order, so every line before the
    // banner belongs to earlier commands.
    for (std::string line = client.line(); line.rfind("QUORVA version", 0) != 0; line = client.line()) {
        if (line == "<eof>" || line == "<timeout>")
            throw std::runtime_error("no banner: " + client.transcript());
    }
}

std::string verdictOf(ServerClient& client, const std::string& query)
{
    client.sendPayload("modelCheck", query);
    const std::string first = client.line();
    if (first == "error") return "<error " + client.errorMessage() + ">";
    if (first != "ok") return "<reply " + first + ">";
    const std::string letter = client.line();
    const std::string end = client.line();
    const std::string trace = client.line();
    // The trace line "-1 0 " is what every query without a trace answered in these tests; any
    // other shape is returned with all three lines.
    if (end != "." || trace != "-1 0 ") return "<" + letter + " then " + end + ", " + trace + ">";
    return letter;
}

std::string servesThenQuits(ServerClient& client)
{
    // Both commands go out in one write, and the first reply read must be the version's, so any
    // reply still unread makes this fail.
    client.send("version\nquit\n");
    const std::string first = client.line();
    if (first != "ok") return "reply to version: " + first;
    const std::string banner = client.quoted();
    if (banner.rfind("QUORVA version", 0) != 0) return "banner: " + banner;
    const int status = client.finish();
    if (status != 0) return "exit status " + std::to_string(status);
    return "serving";
}

bool startSession(ServerClient& client, const std::string& model, const std::string& optionLines)
{
    // The upload's reply is skipped whether the model was accepted or rejected. The caller ends
    // each option with a newline: "trace 1\n" sends "setOptions\ntrace 1\n.\n".
    uploadModel(client, readModel(model));
    skipReplies(client);
    if (optionLines.empty()) return true;
    client.send("setOptions\n" + optionLines + ".\n");
    return client.line() == "ok" && client.line() == ".";
}
