<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -1"/>
      <Point pos="1 -1"/>
      <Point pos="1 1"/>
      <Point pos="-1 1"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Sprites/collectible_halo.sprite" pos="0 0" angle="0" gridSize="3 3" isBackground="true"/>
    <Sprite filename="/Sprites/collectible_item.sprite" pos="0 0" angle="0" gridSize="2 2" isBackground="true"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="collectible"/>
    <Property name="CollectibleID" value="0"/>
  </DefaultProperties>
</InteractiveObject>
