"""Reads an animated GIF with Pillow as a viewer shows it and compares its last
frame with a PNG picture.

usage: gif_last_frame.py GIF PNG

Prints "frames N", the frames' durations in milliseconds, and then "same" when
the last frame, every frame before it drawn underneath, is the PNG's picture
pixel for pixel, or where it first differs. Exits with 77 when Pillow is
missing, so that the caller can skip.
"""
import sys

try:
    from PIL import Image, ImageChops
except ImportError:
    print("Pillow is not installed")
    sys.exit(77)


def main(gif_path, png_path):
    gif = Image.open(gif_path)
    durations = []
    for frame in range(gif.n_frames):
        gif.seek(frame)
        durations.append(str(gif.info.get("duration", 0)))
    print(f"frames {gif.n_frames}")
    print("durations " + " ".join(durations))
    last = gif.convert("RGB")
    picture = Image.open(png_path).convert("RGB")
    if last.size != picture.size:
        print(f"size {last.size[0]}x{last.size[1]}, picture {picture.size[0]}x{picture.size[1]}")
    elif last.tobytes() == picture.tobytes():
        print("same")
    else:
        left, top, _, _ = ImageChops.difference(last, picture).getbbox()
        print(f"differs first in the box from {left},{top}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
