// Large buffers of statement reading (a file's bytes and text, the entries of a large file) are asked to
// be backed by large memory pages where the system offers them on request: such buffers are written once
// from end to end, and faulting them in one small page at a time took longer than reading the file.
#pragma once

#include <QtGlobal>

// Advises large pages for the whole pages inside the buffer when it is large enough to gain from them;
// nothing happens elsewhere or when the system says no. The buffer's contents are not changed.
void adviseStatementLargePages(const void* data, qsizetype bytes);

// Advises large pages as above and has the buffer's pages made ready at once, parts of it on several
// threads, before it is first written: a large list of entries is then not faulted in page by page on
// the thread that fills it. Nothing happens where the system offers neither.
void prepareStatementPages(const void* data, qsizetype bytes);
