/*
 * Decodes an image stored as raw resource bytes into a 32-bit top-down DIB section through the
 * Windows Imaging Component. The resource bytes are wrapped in a memory stream and decoded. The
 * first frame is converted to premultiplied BGRA and copied straight into the bitmap's pixel
 * memory. A small holder releases each COM interface on every early return, so each failure path
 * just returns null.
 */
#include "logo_image.h"

#include <wincodec.h>

namespace pchdupes::win32 {

namespace {

// Releases a COM interface when it goes.
template <class T>
class Com {
public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  // Release runs only once put() has filled the pointer, so an empty holder does nothing.
  ~Com() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  T* operator->() const { return pointer_; }
  T* get() const { return pointer_; }
  // put hands out the address for a COM out-parameter without releasing what is held, so each
  // holder is filled once.
  T** put() { return &pointer_; }

private:
  T* pointer_ = nullptr;
};

}  // namespace

HBITMAP DecodeImageResource(HINSTANCE instance, int id) {
  HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = ::LoadResource(instance, resource);
  const DWORD size = ::SizeofResource(instance, resource);
  auto* bytes = static_cast<BYTE*>(::LockResource(loaded));
  // A missing or empty resource gives null before COM is touched.
  if (bytes == nullptr || size == 0) return nullptr;

  Com<IWICImagingFactory> factory;
  if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.put()))))
    return nullptr;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put())) || FAILED(stream->InitializeFromMemory(bytes, size))) return nullptr;
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())))
    return nullptr;
  Com<IWICBitmapFrameDecode> frame;
  // Only the first frame is used, so a multi-frame image gives its first.
  if (FAILED(decoder->GetFrame(0, frame.put()))) return nullptr;
  Com<IWICFormatConverter> converter;
  // 32bppPBGRA matches the 32-bit BI_RGB section below, four bytes a pixel.
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom)))
    return nullptr;
  UINT width = 0, height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC gives the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  // For example, 100 pixels wide gives 400 bytes a row, and 100 by 50 copies 20000 bytes; 32-bit
  // rows need no padding, so this matches the section's own row length.
  const UINT stride = width * 4;
  // On failure the bitmap is deleted, so only a fully filled one reaches the caller.
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(pixels)))) {
    ::DeleteObject(bitmap);
    return nullptr;
  }
  return bitmap;
}

}  // namespace pchdupes::win32
