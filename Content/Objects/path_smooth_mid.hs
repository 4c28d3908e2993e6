<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.3125 -0.375"/>
      <Point pos="1.3125 -0.375"/>
      <Point pos="1.3125 0.375"/>
      <Point pos="-1.3125 0.375"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/path_smooth_mid.sprite" pos="0 0" angle="0" gridSize="2.625 0.75"/>
  </Sprites>
  <DefaultProperties>
  </DefaultProperties>
</InteractiveObject>
