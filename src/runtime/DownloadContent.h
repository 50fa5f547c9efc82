#pragma once

// The downloadable-content service. This system has no downloaded content: queries
// fail and the files below a content's folder are never read.

class DownloadContentResultInterface {
public:
    virtual ~DownloadContentResultInterface() = default;
    virtual bool isSuccess() const = 0;
    virtual bool isInProgress() const = 0;
    virtual bool isCorrupt() const = 0;
};

class DownloadContentResult : public DownloadContentResultInterface {
public:
    bool isSuccess() const override { return code == 0; }
    bool isInProgress() const override { return false; }
    bool isCorrupt() const override { return false; }
    int code = 0;
};

class DownloadContentInterface {
public:
    virtual ~DownloadContentInterface() = default;
    virtual const DownloadContentResult& initialize() = 0;
    virtual const DownloadContentResult& refresh() = 0;
    // Status of one content for the content status table.
    virtual const DownloadContentResult& queryContent(int content) = 0;
    // Asked before reading files below a content's folder ("%s/data/...").
    virtual const DownloadContentResult& prepareContent(int content) = 0;
    virtual const DownloadContentResult& finish() = 0;
};

class DownloadContent : public DownloadContentInterface {
public:
    // Succeeds at once.
    const DownloadContentResult& initialize() override;
    // Succeeds at once.
    const DownloadContentResult& refresh() override;
    // Code -1: no content is ever installed.
    const DownloadContentResult& queryContent(int content) override;
    // Code 22: there is no folder to read from.
    const DownloadContentResult& prepareContent(int content) override;
    // Succeeds at once.
    const DownloadContentResult& finish() override;

private:
    DownloadContentResult result_;
    DownloadContentResult queryResult_;
};
