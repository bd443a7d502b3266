// Runs the tests' small web server (webserver.py) on 127.0.0.1 with an
// ephemeral port, over HTTP or over HTTPS with a certificate made for the
// test by the openssl command. Answers come from files of a document folder;
// the server logs every request target.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

#ifndef RYO_WEBSERVER_SCRIPT
#error "RYO_WEBSERVER_SCRIPT names webserver.py"
#endif

namespace webtest {

// A certificate and key for the subject alternative name given
// ("IP:127.0.0.1" or "DNS:elsewhere.example"); false when openssl fails.
inline bool MakeCertificate(const std::filesystem::path& folder, const std::string& altName)
{
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=ryo-test -addext subjectAltName=" +
        altName + " -keyout '" + (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() +
        "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

class LocalWebServer {
public:
    // altName empty: plain HTTP.
    explicit LocalWebServer(const std::string& altName = "")
    {
        docs_ = dir_.path() / "docs";
        std::filesystem::create_directories(docs_);
        log_ = dir_.path() / "requests.log";
        std::vector<std::string> args = {"/usr/bin/python3", RYO_WEBSERVER_SCRIPT, docs_.string(), log_.string()};
        if (!altName.empty()) {
            if (!MakeCertificate(dir_.path(), altName)) return;
            args.push_back((dir_.path() / "cert.pem").string());
            args.push_back((dir_.path() / "key.pem").string());
        }
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0) return;
        if (pipe(fromChild) != 0) return;
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        stdin_ = toChild[1];
        FILE* out = fdopen(fromChild[0], "r");
        if (out) {
            if (std::fscanf(out, "%d", &port_) != 1) port_ = 0;
            std::fclose(out);
        }
    }
    ~LocalWebServer()
    {
        if (stdin_ >= 0) close(stdin_);  // the server ends when its input closes
        if (pid_ > 0) {
            for (int i = 0; i < 200; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
                usleep(10000);
            }
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string Certificate() const { return (dir_.path() / "cert.pem").string(); }
    // The answer to GET /name.
    void Serve(const std::string& name, const std::string& body) const
    {
        std::ofstream(docs_ / name, std::ios::binary) << body;
    }
    // Request targets in order.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    testsupport::TempDir dir_;
    std::filesystem::path docs_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace webtest
