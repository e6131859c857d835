#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct FtpResponder;

// One step of a ScriptedServer's script for a connection. Build steps with the factories, in the
// order the server takes them:
//   {ScriptStep::ReadUntil("\r\n\r\n"), ScriptStep::Send("HTTP/1.0 404 Not Found\r\n\r\n")}
// Steps that read wait as long as it takes; the client ending the connection ends the script.
// After the last step the server closes the connection (see Close).
struct ScriptStep
{
    enum class Action {
        Send,
        SendApart,
        ReadBytes,
        ReadUntil,
        Pause,
        Close,
        StaySilent,
        NeverAccept,
        DataConnect,
        DataSend,
        DataClose,
        Call,
        AnswerFtp,
    };

    // The pause between the chunks of SendApart, long enough for the client to receive each
    // chunk on its own.
    static constexpr std::chrono::milliseconds kChunkPause {50};

    // Sends bytes (any bytes, zero bytes included) in one send call.
    static ScriptStep Send(std::string bytes);
    // Sends each chunk on its own, kChunkPause apart.
    static ScriptStep SendApart(std::vector<std::string> chunks);
    // Waits until count more bytes have arrived from the client.
    static ScriptStep ReadBytes(std::size_t count);
    // Waits until the client has sent marker (after what earlier steps read).
    static ScriptStep ReadUntil(std::string marker);
    // Waits for one line, up to and including its line feed.
    static ScriptStep ReadLine();
    static ScriptStep Pause(std::chrono::milliseconds duration);
    // Ends the connection: the server sends its FIN at once, then goes on recording what the
    // client still sends until the client closes too (so the client never sees a reset).
    // Steps after it are not run.
    static ScriptStep Close();
    // Sends nothing more and keeps the connection open, recording, until the client closes it
    // (or the server is destroyed).
    static ScriptStep StaySilent();
    // As the only step of the only script: the server's listener never accepts and its queue is
    // kept full, so a client's connect stalls (its SYN goes unanswered) until the client gives up.
    static ScriptStep NeverAccept();
    // FTP active mode: connects to the address and port of the client's latest port command
    // ("port h1,h2,h3,h4,p1,p2", any letter case), from fromAddress (empty: the server's own
    // address, which is the client's control-connection peer). Replaces an open data connection.
    static ScriptStep DataConnect(std::string fromAddress = {});
    // Sends bytes on the data connection.
    static ScriptStep DataSend(std::string bytes);
    // Closes the data connection.
    static ScriptStep DataClose();
    // Runs `action` on the server's thread between the steps around it, so that a test meets the
    // server there: the server tells the test it has come so far, or waits until the test says.
    static ScriptStep Call(std::function<void()> action);
    // FTP: greets, then answers every command as a plain server would but for the replies the
    // responder names (see FtpResponder.h), until the client closes or quits. Steps after it are
    // not run.
    static ScriptStep AnswerFtp(FtpResponder responder);

    Action action = Action::Close;
    // Send, DataSend: the bytes; ReadUntil: the marker; DataConnect: the address to connect from.
    std::string text;
    // SendApart: the chunks.
    std::vector<std::string> chunks;
    // ReadBytes: the count.
    std::size_t count = 0;
    // Pause: the duration.
    std::chrono::milliseconds duration {0};
    // Call: what runs.
    std::function<void()> call;
    // AnswerFtp: the responder.
    std::shared_ptr<const FtpResponder> ftp;
};
