// A stand-in for the host program in a launcher's folder: it writes "started <arguments>" as one
// line to the pipe "args" beside it. With --stay it writes nothing and runs until it is ended,
// as another host of the same folder does.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--stay") == 0)
        for (;;)
            pause();
    std::string line = "started";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    line += '\n';
    std::string folder = argv[0];
    folder.erase(folder.find_last_of('/') + 1);
    const int fd = open((folder + "args").c_str(), O_WRONLY);
    if (fd < 0)
        return 1;
    const bool written = write(fd, line.data(), line.size()) == ssize_t(line.size());
    close(fd);
    return written ? 0 : 1;
}
