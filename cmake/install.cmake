# Installing Sporavel: programs, desktop entry, icons, MIME type, AppStream
# metainfo and man pages (filled in with the desktop integration).
