// varnok-dossa, the program the person starts (Entry.h says why it is small).
#include "app/Entry.h"

int main(int argc, char* argv[])
{
    if (const auto answered = Entry::answer(argc, argv))
        return *answered;
    return Entry::handOver(argv);
}
