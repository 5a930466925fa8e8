#include "tests/support/nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace testsupport {

std::filesystem::path NginxServer::Program() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

NginxServer::NginxServer(const std::filesystem::path& root) {
    const std::filesystem::path program = Program();
    if (program.empty()) throw std::runtime_error("nginx is not installed");

    // Not close-on-exec: nginx takes it over.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);

    const std::string prefix = prefix_.path().string();
    std::filesystem::create_directories(prefix_ / "tmp");
    {
        std::ofstream conf(prefix_ / "nginx.conf");
        // A master process is needed for inherited sockets; as root its
        // worker keeps root's rights so it can read the test's folders.
        conf << "daemon off;\n"
             << "master_process on;\n"
             << (geteuid() == 0 ? "user root;\n" : "")
             << "worker_processes 1;\n"
             << "pid " << prefix << "/nginx.pid;\n"
             << "error_log " << prefix << "/error.log warn;\n"
             << "events { worker_connections 256; }\n"
             << "http {\n"
             << "  access_log off;\n"
             << "  default_type application/octet-stream;\n"
             << "  sendfile on;\n"
             << "  keepalive_requests 1000000;\n"
             << "  client_body_temp_path " << prefix << "/tmp/body;\n"
             << "  proxy_temp_path " << prefix << "/tmp/proxy;\n"
             << "  fastcgi_temp_path " << prefix << "/tmp/fastcgi;\n"
             << "  uwsgi_temp_path " << prefix << "/tmp/uwsgi;\n"
             << "  scgi_temp_path " << prefix << "/tmp/scgi;\n"
             << "  server {\n"
             << "    listen 127.0.0.1:" << port_ << ";\n"
             << "    root " << std::filesystem::absolute(root).string() << ";\n"
             << "  }\n"
             << "}\n";
    }

    StringList envp(ChildEnvironment({{"NGINX", std::to_string(fd) + ";"}}));
    StringList argv({program.string(), "-p", prefix, "-c", prefix + "/nginx.conf", "-e", prefix + "/error.log"});
    // Everything the child needs is made before fork: after it, only
    // async-signal-safe calls. nginx ends with this process (also when a
    // test crashes), and keeps none of its output streams: a runner waiting
    // for the end of the test's output must not wait for nginx.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execve(argv.data()[0], argv.data(), envp.data());
        _exit(127);
    }
    close(fd);
    if (null >= 0) close(null);
    if (pid_ < 0) throw std::runtime_error("cannot start nginx");
}

NginxServer::~NginxServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

}  // namespace testsupport
