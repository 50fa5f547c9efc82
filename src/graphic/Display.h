#pragma once

#include <cstdint>

// The screen area of a render target and the 3D camera that looks at it.
class Display_if {
public:
    virtual ~Display_if() = default;
    virtual int getX() const = 0;
    virtual int getY() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    virtual float getFov() const = 0;
    virtual float getAspect() const = 0;
    virtual float getNear() const = 0;
    virtual float getFar() const = 0;
    virtual float getDistance() const = 0;
    virtual void setX(int x) = 0;
    virtual void setY(int y) = 0;
    virtual void clearFlag() = 0;
    // The program-wide clear colour (floats 0..1, kept as bytes value * 255 truncated).
    virtual void setClearColor(float r, float g, float b) = 0;
    virtual void getClearColor(float* r, float* g, float* b) const = 0;
    // Addresses of the three components of the display's vector.
    virtual float* vectorX() = 0;
    virtual float* vectorY() = 0;
    virtual float* vectorZ() = 0;
    virtual void setCameraXY(const float* pair) = 0;
    virtual float* getCameraXY() = 0;
    virtual void setMode(int mode) = 0;
    virtual int getMode() const = 0;
};

class Display : public Display_if {
public:
    // A display of the given size at (0, 0); the camera distance is the one at which the
    // width is seen under 60 degrees, the field of view the angle that then covers the height.
    explicit Display(uint32_t width = 1920, uint32_t height = 1080);

    int getX() const override { return x_; }
    int getY() const override { return y_; }
    uint32_t getWidth() const override { return width_; }
    uint32_t getHeight() const override { return height_; }
    float getFov() const override { return fov_; }
    float getAspect() const override { return aspect_; }
    float getNear() const override { return near_; }
    float getFar() const override { return far_; }
    float getDistance() const override { return distance_; }
    void setX(int x) override { x_ = x; }
    void setY(int y) override { y_ = y; }
    void clearFlag() override { flag_ = 0; }
    void setClearColor(float r, float g, float b) override;
    void getClearColor(float* r, float* g, float* b) const override;
    float* vectorX() override { return &vector_[0]; }
    float* vectorY() override { return &vector_[1]; }
    float* vectorZ() override { return &vector_[2]; }
    void setCameraXY(const float* pair) override;
    float* getCameraXY() override { return cameraXY_; }
    void setMode(int mode) override { mode_ = mode; }
    int getMode() const override { return mode_; }

    uint8_t flag() const { return flag_; }

private:
    int x_ = 0;
    int y_ = 0;
    uint32_t width_;
    uint32_t height_;
    float vector_[3] = {0.0f, 0.0f, 0.0f};
    float fov_;
    float aspect_;
    float near_ = 10.0f;
    float far_ = 1000.0f;
    float distance_;
    float cameraXY_[2] = {0.0f, 0.0f};
    uint8_t flag_ = 0;
    int mode_ = 1;
};
