#pragma once

// What Qt's picture decoders say about a file as they decode it (a PNG whose
// colour profile does not match its name, a JPEG cut short, a drawing with an
// element they do not know) is about that file, not about the program: the
// picture is shown as far as it could be read. While one of these lives on a
// thread, the decoders' warnings raised on that thread go to the program's
// picture log (off unless asked for) instead of standard error. Other threads,
// other messages and the program's own pictures are left as they are.
class QuietDecoders {
public:
    QuietDecoders();
    ~QuietDecoders();
    QuietDecoders(const QuietDecoders&) = delete;
    QuietDecoders& operator=(const QuietDecoders&) = delete;
};
